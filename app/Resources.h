#pragma once
#include <QKeySequence>
#include <QString>
#include <span>

// The frame's resources: menu 128, accelerator table 128, tool bar 128 and the prompt strings.
// Texts are Chinese in code and come through the English resource set when it is loaded.

enum class MenuKind { Popup, Item, Separator, End };

struct MenuEntry {
    MenuKind kind;
    int id;           // command of an item; 0 otherwise
    const char *text; // Chinese source text of a popup or item
};

struct Accelerator {
    QKeyCombination key;
    int id;
};

// Translation contexts of the resource set.
inline constexpr char kMenuContext[] = "Menu";
inline constexpr char kStringContext[] = "Strings";

// The menu bar, popups nested by Popup ... End.
std::span<const MenuEntry> MainMenu();
// The keys that work; the key names in menu texts are text only.
std::span<const Accelerator> Accelerators();
// Tool-bar buttons left to right; 0 stands for a separator.
std::span<const int> ToolBarButtons();

// The command's prompt string in the running language ("fly-by text\ntool tip"), or empty.
QString PromptString(int id);
// The part before "\n" (status-bar text) and the part after it (tool tip).
QString FlyByText(const QString &prompt);
QString ToolTipText(const QString &prompt);

// The idle text of the message pane ("就绪").
QString ReadyText();
// The indicator texts of the status bar, the same in both languages.
inline constexpr const char *kIndicatorTexts[3] = {"CAP", "NUM", "SCRL"};

// A menu text in the running language.
QString MenuText(const char *text);
