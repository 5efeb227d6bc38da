/*
 * Builds the entry window's buttons and grid menu from two fixed tables and afterwards finds them
 * by object name. Connecting, the two appliers and Usable all go through Button and MenuItem,
 * which scan linearly and return nullptr for a name that is not there.
 */
#include "TBillCommands.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QWidget>

namespace {

struct TCommand {
    const char *Name;
    const char *Caption;
};

// Buttons are created in this order, which is also the order of Buttons().
const TCommand ButtonRows[] = {{"btnAdd", "新增(&A)"},
                               {"btnSave", "保存(&S)"},
                               {"btnPrint", "打印(&P)"},
                               {"btnSh", "审核(&Y)"},
                               {"btnClose", "关闭(&C)"}};

// nullptr: a separator.
const TCommand MenuRows[] = {{"mmAddSp", "增加信息"},    {"mmPrint", "打印单据"}, {"mmDel", "删除选中行"},
                             {"N2", "复制表格信息"},     {nullptr, nullptr},      {"mmAddRow", "增加表格行"},
                             {"mmClean", "清除表格数据"}};

} // namespace

// This object, its buttons and its menu are all parented to the window and are deleted with it.
TBillCommands::TBillCommands(QWidget *window) : QObject(window) {
    for (const TCommand &c : ButtonRows) {
        auto *b = new QPushButton(QString::fromUtf8(c.Caption), window);
        b->setObjectName(QString::fromLatin1(c.Name));
        b->setAutoDefault(false); // Enter follows the bill's own order; it presses only a focused button
        b->setMinimumWidth(88);
        FButtons << b;
    }
    pMenu = new QMenu(window);
    pMenu->setObjectName(QStringLiteral("pMenu"));
    for (const TCommand &c : MenuRows) {
        // A null Name marks a separator, and its Caption is not read.
        if (!c.Name) {
            pMenu->addSeparator();
            continue;
        }
        QAction *a = pMenu->addAction(QString::fromUtf8(c.Caption));
        a->setObjectName(QString::fromLatin1(c.Name));
    }
}

// An unknown name connects nothing; a second call for the same name adds a second connection, so
// both works run.
void TBillCommands::OnButton(const char *name, const std::function<void()> &work) {
    if (QPushButton *b = Button(QString::fromLatin1(name)))
        connect(b, &QPushButton::clicked, this, [work] { work(); });
}

void TBillCommands::OnMenuItem(const char *name, const std::function<void()> &work) {
    if (QAction *a = MenuItem(QString::fromLatin1(name)))
        connect(a, &QAction::triggered, this, [work] { work(); });
}

QPushButton *TBillCommands::Button(const QString &name) const {
    for (QPushButton *b : FButtons)
        if (b->objectName() == name)
            return b;
    return nullptr;
}

QAction *TBillCommands::MenuItem(const QString &name) const {
    for (QAction *a : pMenu->actions())
        if (a->objectName() == name)
            return a;
    return nullptr;
}

// isHidden rather than isVisible: a button still counts as shown while its window is off screen.
bool TBillCommands::Usable(const QString &name) const {
    const QPushButton *b = Button(name);
    return b && b->isEnabled() && !b->isHidden();
}

void TBillCommands::ApplyButtons(const TBillEntry::TEntryButtons &states, const QStringList &denied) {
    // Every name passed to set must be in ButtonRows, because the result of Button is used
    // unchecked.
    auto set = [&](const char *name, bool enabled, bool shown) {
        QPushButton *b = Button(QString::fromLatin1(name));
        b->setHidden(!shown);
        // denied wins over the course: with "btnSave" in denied, btnSave stays disabled even when
        // states.Save is true.
        b->setEnabled(enabled && !denied.contains(b->objectName()));
    };
    set("btnAdd", states.Add, states.Shown);
    set("btnSave", states.Save, states.Shown);
    set("btnSh", states.Audit, states.Shown);
    set("btnPrint", true, true);
}

// An item named in either list is disabled and every other item is enabled; separators are
// skipped.
void TBillCommands::ApplyMenu(const QStringList &disabled, const QStringList &denied) {
    for (QAction *a : pMenu->actions())
        if (!a->isSeparator())
            a->setEnabled(!disabled.contains(a->objectName()) && !denied.contains(a->objectName()));
}
