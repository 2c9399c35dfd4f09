#pragma once
#include <functional>
#include <map>

// One entry per command: its handler and its enable and check rules. Menus, keys and tool-bar
// buttons all go through execute(), so a disabled command runs from none of them. A command with
// no handler yet is disabled.
class CommandTable {
public:
    using Handler = std::function<void()>;
    using Rule = std::function<bool()>;

    // An empty enable rule means always enabled; an empty check rule means never checked.
    void define(int id, Handler handler, Rule enabled = {}, Rule checked = {});
    // Lets the command's handler run only when `allowed` says so when it is carried out (asking
    // for a password, say), and then runs `after` (recording what it changed); the command's
    // rules stay as they are.
    void guard(int id, Rule allowed, Handler after = {});
    bool isDefined(int id) const;
    bool isEnabled(int id) const;
    bool isChecked(int id) const;
    // Runs the handler when the command is enabled; returns whether it ran.
    bool execute(int id);
    // Called after every command so that the tool bar and other state follow at once.
    void setAfterCommand(std::function<void()> hook) { afterCommand = std::move(hook); }

private:
    struct Entry {
        Handler handler;
        Rule enabled;
        Rule checked;
    };
    std::map<int, Entry> entries;
    std::function<void()> afterCommand;
};
