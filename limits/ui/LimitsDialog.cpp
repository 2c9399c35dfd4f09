/*
 * Lets the user edit the limit profiles in a working copy and saves them through the limits store.
 * The list's row 0 is the default profile and row r is working.profiles[r - 1]; the boxes show the
 * profile of shownRow. showProfile() fills the boxes from the copy, and takeBoxes() checks them
 * and writes them back, which must succeed before chooseRow(), addProfile() or accept() goes on.
 * Nothing reaches the store before accept(), so cancelling drops every change.
 */
#include "limits/ui/LimitsDialog.h"

#include "limits/LimitsFile.h"
#include "limits/Verdict.h"
#include "platform/Language.h"
#include "platform/MessageSink.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kLimitBoxWidth = 60;

struct Group {
    SectionFlags section;
    const char *english;
    const char *chinese;
    int column;
};
// Each section found in LimitQuantities() needs a group here: the boxes are made from these
// groups, while showProfile() and takeBoxes() go through all quantities and use the boxes of each.
const Group kGroups[] = {
    {SectionInput, "Input Characteristics", "输入特性", 0},
    {SectionInputStart, "Input Start Characteristics", "输入启动特性", 0},
    {SectionOutput, "Output Characteristics", "输出特性", 1},
    {SectionStart, "Start Characteristics", "启动特性", 1},
};

QString unitText(const LimitQuantityInfo &q)
{
    const QString unit = QString::fromUtf8(q.unit).trimmed();
    return unit.isEmpty() ? QString::fromLatin1(q.key) : QStringLiteral("%1 (%2)").arg(q.key, unit);
}

QString fileText(const LimitsStore &store)
{
    const QString path = QDir::toNativeSeparators(store.path());
    switch (store.state()) {
    case LimitsFileState::Missing:
        return tx("Limits file: %1 (not made yet: the built-in default limits apply)",
                  "限值文件：%1（尚未建立，使用内置的默认限值）")
            .arg(path);
    case LimitsFileState::Damaged:
        return tx("Limits file: %1\nIt cannot be used: %2 Until it is mended no test is judged. Saving replaces "
                  "it and keeps it as %1.damaged.",
                  "限值文件：%1\n该文件无法使用：%2在修正之前所有测试都不作判定。保存时将替换它，原文件另存为 "
                  "%1.damaged。")
            .arg(path, store.problem());
    case LimitsFileState::Read: break;
    }
    return tx("Limits file: %1", "限值文件：%1").arg(path);
}

} // namespace

LimitsDialog::LimitsDialog(LimitsStore &store, const QString &productType, QWidget *parent)
    : QDialog(parent), store(store), productType(productType.trimmed())
{
    setWindowTitle(tx("Acceptance Limits", "验收限值"));
    // Without this the dialog could start from an older reading, and saving would overwrite what
    // was changed in the file by hand since.
    store.refresh();
    working = store.profiles();

    list = new QComboBox(this);
    list->setObjectName(QStringLiteral("ProfileList"));
    list->setMaxVisibleItems(20);
    for (int row = 0; row <= int(working.profiles.size()); ++row)
        list->addItem(rowText(row));
    add = new QPushButton(tx("Add", "添加"), this);
    add->setToolTip(
        tx("A new profile, starting from the limits shown", "新建型号限值，从当前显示的限值开始"));
    remove = new QPushButton(tx("Remove", "删除"), this);
    auto *listRow = new QHBoxLayout;
    listRow->addWidget(new QLabel(tx("Profile:", "型号限值："), this));
    listRow->addWidget(list, 1);
    listRow->addWidget(add);
    listRow->addWidget(remove);

    type = new QLineEdit(this);
    type->setObjectName(QStringLiteral("ProfileType"));
    auto *typeRow = new QHBoxLayout;
    typeRow->addWidget(new QLabel(tx("Type:", "型号："), this));
    typeRow->addWidget(type, 1);
    auto *typeHint =
        new QLabel(tx("\"*\" stands for any characters, \"?\" for one. A blank box sets no limit.",
                      "“*”代表任意多个字符，“?”代表一个字符。空白表示无此限值。"),
                   this);
    typeHint->setWordWrap(true);

    harmonic =
        new QCheckBox(tx("Harmonic pre-compliance check (lighting equipment)", "谐波预检（照明设备）"), this);
    harmonic->setObjectName(QStringLiteral("HarmonicCheck"));

    QVBoxLayout *columns[2] = {new QVBoxLayout, new QVBoxLayout};
    for (const Group &g : kGroups) {
        auto *box = new QGroupBox(tx(g.english, g.chinese), this);
        auto *grid = new QGridLayout(box);
        grid->setVerticalSpacing(2);
        grid->addWidget(new QLabel(tx("Min", "最小"), box), 0, 2, Qt::AlignHCenter);
        grid->addWidget(new QLabel(tx("Max", "最大"), box), 0, 3, Qt::AlignHCenter);
        int row = 1;
        for (const LimitQuantityInfo &q : LimitQuantities()) {
            if (q.section != g.section)
                continue;
            grid->addWidget(new QLabel(tx(q.english, q.chinese), box), row, 0);
            grid->addWidget(new QLabel(unitText(q), box), row, 1);
            // Side 0 is the minimum and side 1 the maximum, which puts each box under its heading
            // in column 2 or 3.
            for (int side = 0; side < 2; ++side) {
                auto *edit = new QLineEdit(box);
                edit->setObjectName(QStringLiteral("%1.%2").arg(q.key, side ? "max" : "min"));
                edit->setFixedWidth(kLimitBoxWidth);
                grid->addWidget(edit, row, 2 + side);
                (side ? maxEdits : minEdits)[std::size_t(q.quantity)] = edit;
            }
            ++row;
        }
        // The check sits with the input limits, as Judge() runs it only when the input section was
        // measured. After the loop, row is the first free line of the grid.
        if (g.section == SectionInput)
            grid->addWidget(harmonic, row, 0, 1, 4);
        columns[g.column]->addWidget(box);
    }
    auto *groups = new QHBoxLayout;
    for (QVBoxLayout *column : columns) {
        column->addStretch(1);
        groups->addLayout(column);
    }

    auto *note = new QLabel(
        HarmonicCheckNote() + tx(" ", "") +
            tx("Above 25 W: percentages of the fundamental; 5 W to 25 W: the per-watt limits, "
               "or the 3rd and 5th harmonics with the current pulse's phases; below 5 W: none.",
               "25 W 以上：相对基波的百分比；5 W 至 25 W：每瓦限值，或 3 次、5 次谐波与电流脉冲相位；"
               "5 W 以下：无限值。"),
        this);
    note->setWordWrap(true);
    match = new QLabel(this);
    match->setObjectName(QStringLiteral("MatchLabel"));
    match->setWordWrap(true);
    fileState = new QLabel(fileText(store), this);
    fileState->setObjectName(QStringLiteral("FileLabel"));
    fileState->setWordWrap(true);
    fileState->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(listRow);
    layout->addLayout(typeRow);
    layout->addWidget(typeHint);
    layout->addLayout(groups, 1);
    layout->addWidget(note);
    layout->addWidget(match);
    layout->addWidget(fileState);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &LimitsDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // Connected only now: adding the first item to an empty QComboBox changes its index, which
    // would have called chooseRow() before the boxes existed.
    connect(list, &QComboBox::currentIndexChanged, this, &LimitsDialog::chooseRow);
    connect(add, &QPushButton::clicked, this, &LimitsDialog::addProfile);
    connect(remove, &QPushButton::clicked, this, &LimitsDialog::removeProfile);
    // textEdited comes from typing only, so the setText() in showProfile() does not write back
    // here. Unlike the limits, the type goes into the copy at each keystroke, so that the list and
    // the match line follow it.
    connect(type, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (shownRow == 0)
            return;
        profileAt(shownRow).type = text.trimmed();
        list->setItemText(shownRow, rowText(shownRow));
        updateMatch();
    });

    // The profile that judges the current product comes up first.
    int first = 0;
    // The parameter hides the member of the same name, and only the member is trimmed, hence
    // this->. The comparison by address below relies on forType() returning a reference into
    // working; when that is the default profile no row matches and first stays 0.
    const LimitProfile &judging = working.forType(this->productType);
    for (int row = 1; row <= int(working.profiles.size()); ++row)
        if (&profileAt(row) == &judging)
            first = row;
    // Called directly, because for row 0 the list's index does not change and no signal would fill
    // the boxes.
    showProfile(first);
    {
        const QSignalBlocker block(list);
        list->setCurrentIndex(first);
    }
    updateMatch();
}

LimitProfile &LimitsDialog::profileAt(int row)
{
    // The reference holds only until working.profiles grows or shrinks.
    return row == 0 ? working.defaultProfile : working.profiles[std::size_t(row - 1)];
}

QString LimitsDialog::rowText(int row) const
{
    if (row == 0)
        return tx("(Default)", "（默认）");
    const QString &t = working.profiles[std::size_t(row - 1)].type;
    return t.isEmpty() ? tx("(no type)", "（无型号）") : t;
}

void LimitsDialog::showProfile(int row)
{
    shownRow = row;
    const LimitProfile &p = profileAt(row);
    type->setEnabled(row != 0);
    type->setText(row == 0 ? QString() : p.type);
    type->setPlaceholderText(
        row == 0 ? tx("every type without a profile of its own", "没有自己限值的所有型号") : QString());
    harmonic->setChecked(p.harmonicCheck);
    for (const LimitQuantityInfo &q : LimitQuantities()) {
        minEdit(q.quantity)->setText(LimitText(p.limit(q.quantity).min));
        maxEdit(q.quantity)->setText(LimitText(p.limit(q.quantity).max));
    }
    remove->setEnabled(row != 0);
}

bool LimitsDialog::takeBoxes()
{
    // All values go into a copy, which replaces the profile only after the last check, so a bad
    // box leaves the profile's limits as they were. It starts from the profile itself, so anything
    // without a box is kept.
    LimitProfile taken = profileAt(shownRow);
    if (shownRow != 0)
        taken.type = type->text().trimmed();
    taken.harmonicCheck = harmonic->isChecked();
    for (const LimitQuantityInfo &q : LimitQuantities()) {
        Limit &limit = taken.limit(q.quantity);
        for (QLineEdit *edit : {minEdit(q.quantity), maxEdit(q.quantity)}) {
            std::optional<double> &value = edit == minEdit(q.quantity) ? limit.min : limit.max;
            if (!ParseLimitText(edit->text(), &value)) {
                showMessage(
                    tx("%1: \"%2\" is not a number. Type a number with a decimal point, or leave the box "
                       "blank for no limit.",
                       "%1：“%2”不是数字。请输入带小数点的数字，或留空表示无此限值。")
                        .arg(tx(q.english, q.chinese), edit->text().trimmed()),
                    tx("Acceptance Limits", "验收限值"), MsgIcon::Warning, MsgButtons::Ok);
                edit->setFocus();
                edit->selectAll();
                return false;
            }
        }
        // Only two set bounds are compared, and equal ones are allowed. A minimum of 110 with a
        // maximum of 95 is refused, with the focus on the minimum.
        if (limit.min && limit.max && *limit.min > *limit.max) {
            showMessage(tx("%1: the minimum is above the maximum.", "%1：最小值大于最大值。")
                            .arg(tx(q.english, q.chinese)),
                        tx("Acceptance Limits", "验收限值"), MsgIcon::Warning, MsgButtons::Ok);
            minEdit(q.quantity)->setFocus();
            minEdit(q.quantity)->selectAll();
            return false;
        }
    }
    profileAt(shownRow) = taken;
    updateMatch();
    return true;
}

void LimitsDialog::chooseRow(int row)
{
    if (row < 0 || row == shownRow)
        return;
    if (!takeBoxes()) {
        // The boxes keep what was typed, and the list stays on their profile.
        const QSignalBlocker block(list);
        list->setCurrentIndex(shownRow);
        return;
    }
    showProfile(row);
}

void LimitsDialog::addProfile()
{
    if (!takeBoxes())
        return;
    // A copy, not a reference: push_back() below may move the profiles in memory.
    LimitProfile added = profileAt(shownRow);
    // The current product's type is proposed unless a profile already has it or the product has
    // none. Otherwise the type is left empty for the user to fill in, as CheckLimitProfiles()
    // refuses both an empty and a repeated type.
    bool typeTaken = productType.isEmpty();
    for (const LimitProfile &p : working.profiles)
        typeTaken = typeTaken || SameProfileType(p.type, productType);
    added.type = typeTaken ? QString() : productType;
    working.profiles.push_back(added);
    const int row = int(working.profiles.size());
    {
        const QSignalBlocker block(list);
        list->addItem(rowText(row));
        list->setCurrentIndex(row);
    }
    showProfile(row);
    type->setFocus();
    type->selectAll();
    updateMatch();
}

void LimitsDialog::removeProfile()
{
    if (shownRow == 0)
        return;
    const int row = shownRow;
    // What was typed in the boxes goes with the profile, so takeBoxes() is not called first.
    working.profiles.erase(working.profiles.begin() + (row - 1));
    {
        // The signal must stay blocked: shownRow still names the erased place, and chooseRow()
        // could write the boxes into the profile that moved up there, or past the end of the
        // vector if the last one was erased.
        const QSignalBlocker block(list);
        list->removeItem(row);
        // Row 1 is the lowest that gets here, so row - 1 is at least 0, the default profile.
        list->setCurrentIndex(row - 1);
    }
    showProfile(row - 1);
    updateMatch();
}

void LimitsDialog::updateMatch()
{
    // Asks the edited copy, not the store, so the line tells what would hold after saving.
    const LimitProfile &p = working.forType(productType);
    const QString name = p.type.isEmpty() ? tx("the default limits", "默认限值") : p.type;
    match->setText(
        productType.isEmpty()
            ? tx("The current product has no type: it is judged by %1.", "当前产品没有型号，按%1判定。")
                  .arg(name)
            : tx("The current product type \"%1\" is judged by %2.", "当前产品型号“%1”按“%2”判定。")
                  .arg(productType, name));
}

void LimitsDialog::accept()
{
    if (!takeBoxes())
        return;
    // takeBoxes() checks one profile at a time; this looks at the whole set and finds, for
    // instance, two profiles for the same type.
    QString problem = CheckLimitProfiles(working);
    // Whichever step fails fills problem, and the dialog then stays open with the edits in place.
    if (problem.isEmpty() && store.save(working, &problem)) {
        QDialog::accept();
        return;
    }
    showMessage(tx("The acceptance limits were not saved.\n%1", "验收限值未保存。\n%1").arg(problem),
                tx("Acceptance Limits", "验收限值"), MsgIcon::Error, MsgButtons::Ok);
}

bool EditAcceptanceLimits(QWidget *parent, const QString &productType)
{
    LimitsDialog dialog(limitsStore(), productType, parent);
    // The dialog is accepted only after a successful save, so true means that the store already
    // holds the new limits.
    return dialog.exec() == QDialog::Accepted;
}
