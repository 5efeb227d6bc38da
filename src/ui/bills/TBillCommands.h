#pragma once

#include "bills/TBillEntry.h"

#include <QObject>
#include <functional>

class QAction;
class QMenu;
class QPushButton;
class QWidget;

// The commands of the entry window: the buttons 新增 保存 打印 审核 关闭 (btnAdd, btnSave,
// btnPrint, btnSh, btnClose) and the grid's menu pMenu (mmAddSp 增加信息, mmPrint 打印单据, mmDel
// 删除选中行, N2 复制表格信息, mmAddRow 增加表格行, mmClean 清除表格数据), built from their tables,
// with the states of a bill's course and the operator's rights applied to them. What each does
// is the window's.
class TBillCommands : public QObject {
public:
    explicit TBillCommands(QWidget *window);

    // Connects a button or a menu item (by object name) to what it does.
    void OnButton(const char *name, const std::function<void()> &work);
    void OnMenuItem(const char *name, const std::function<void()> &work);

    const QList<QPushButton *> &Buttons() const { return FButtons; }
    QPushButton *Button(const QString &name) const;
    QMenu *Menu() const { return pMenu; }
    QAction *MenuItem(const QString &name) const;
    // Shown and enabled: what a user can press (the rights hold for Enter too).
    bool Usable(const QString &name) const;

    // 新增, 保存 and 审核 as the bill's course has them (打印 and 关闭 always), the denied
    // ones disabled whatever the course.
    void ApplyButtons(const TBillEntry::TEntryButtons &states, const QStringList &denied);
    void ApplyMenu(const QStringList &disabled, const QStringList &denied);

private:
    QList<QPushButton *> FButtons;
    QMenu *pMenu = nullptr;
};
