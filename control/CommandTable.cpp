/*
 * Keeps the commands in a map by id and asks their rules afresh at each query, so states follow
 * the program without being stored.
 */
#include "control/CommandTable.h"

void CommandTable::define(int id, Handler handler, Rule enabled, Rule checked)
{
    entries[id] = Entry{std::move(handler), std::move(enabled), std::move(checked)};
}

void CommandTable::guard(int id, Rule allowed, Handler after)
{
    // An unknown id is ignored, so guard() must follow define(); a later define() replaces the
    // entry and drops the guard.
    auto found = entries.find(id);
    if (found == entries.end())
        return;
    found->second.handler = [handler = std::move(found->second.handler), allowed = std::move(allowed),
                             after = std::move(after)] {
        if (!allowed())
            return;
        handler();
        if (after)
            after();
    };
}

bool CommandTable::isDefined(int id) const
{
    return entries.count(id) != 0;
}

bool CommandTable::isEnabled(int id) const
{
    auto it = entries.find(id);
    if (it == entries.end() || !it->second.handler)
        return false;
    return !it->second.enabled || it->second.enabled();
}

bool CommandTable::isChecked(int id) const
{
    auto it = entries.find(id);
    return it != entries.end() && it->second.checked && it->second.checked();
}

bool CommandTable::execute(int id)
{
    // Passing this check proves the entry exists, so the lookup by [] below inserts nothing.
    if (!isEnabled(id))
        return false;
    // Copy the handler: a command may redefine entries while it runs.
    Handler h = entries[id].handler;
    h();
    if (afterCommand)
        afterCommand();
    return true;
}
