/*
 * Lets the operator tick the tables to empty during system initialisation, then runs the clean and
 * shows each table's result. The constructor fills the list from the maintenance row definitions
 * in order. Row index i therefore matches entry i of the tick list, the status list and the error
 * list. A confirmed click gathers the ticks, validates them and may warn about stock counts. It
 * then cleans, writes each row's status and error tooltip, and may offer a stock recount.
 */
#include "TfrmCleanData.h"

#include "stock/TStockLedger.h"

#include "admin/TMaintenance.h"
#include "datastore/TMessages.h"
#include "shell/Tdm.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

TfrmCleanData::TfrmCleanData(Tdm &dm, QWidget *parent) : TfrmBase(parent), FDm(dm) {
    setObjectName(QStringLiteral("TfrmCleanData"));
    setWindowTitle(QStringLiteral("系统初始化\\清除所有系统数据"));

    lvTables = new QTreeWidget(this);
    lvTables->setObjectName(QStringLiteral("lvTables"));
    lvTables->setAccessibleName(QStringLiteral("数据表"));
    lvTables->setRootIsDecorated(false);
    lvTables->setHeaderLabels({QStringLiteral("数据表名"), QStringLiteral("表名描述"), QStringLiteral("状态")});
    // Every row starts unticked and checkable in column 0. The third column stays blank until a
    // clean reports that row's status.
    for (const TMaintenance::TCleanRow &row : TMaintenance::CleanRows()) {
        auto *item = new QTreeWidgetItem(lvTables, {row.Table, row.Description, QString()});
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Unchecked);
    }
    lvTables->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    lvTables->header()->setStretchLastSection(true);
    lvTables->setMinimumSize(460, 420);

    rbAll = new QRadioButton(QStringLiteral("全选"), this);
    rbAll->setObjectName(QStringLiteral("rbAll"));
    rbNone = new QRadioButton(QStringLiteral("全不选"), this);
    rbNone->setObjectName(QStringLiteral("rbNone"));
    btnYes = new QPushButton(QStringLiteral("开始清除(&Y)"), this);
    btnYes->setObjectName(QStringLiteral("btnYes"));
    btnClose = new QPushButton(QStringLiteral("关闭(&C)"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    // The radio buttons act as commands that set every row at once. They do not follow later
    // ticking by hand.
    connect(rbAll, &QRadioButton::clicked, this, [this] { SetAllTicked(true); });
    connect(rbNone, &QRadioButton::clicked, this, [this] { SetAllTicked(false); });
    connect(btnYes, &QPushButton::clicked, this, &TfrmCleanData::btnYesClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(rbAll);
    buttons->addWidget(rbNone);
    buttons->addWidget(ButtonRow(this, {btnYes}, btnClose));
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(lvTables, 1);
    lay->addLayout(buttons);
    ApplyAccessibleNames(this);
}

void TfrmCleanData::SetAllTicked(bool on) {
    for (int i = 0; i < lvTables->topLevelItemCount(); ++i)
        lvTables->topLevelItem(i)->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
}

void TfrmCleanData::btnYesClick() {
    if (!AskYesNo(TMaintenance::CleanQuestion()))
        return;
    // One flag per row, in list order, which is how the maintenance calls read the selection index
    // by index.
    QList<bool> ticked;
    for (int i = 0; i < lvTables->topLevelItemCount(); ++i)
        ticked << (lvTables->topLevelItem(i)->checkState(0) == Qt::Checked);
    if (const TResult r = TMaintenance::CheckCleanSelection(ticked); !r) {
        ShowResult(r);
        return;
    }
    if (const QString warning = TMaintenance::StockMismatchWarning(ticked); !warning.isEmpty() && !AskYesNo(warning))
        return;
    // The wait cursor covers only the clean itself and is restored before any result is written to
    // the list.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QStringList errors;
    const QStringList status = TMaintenance::Clean(FDm, ticked, &errors);
    QApplication::restoreOverrideCursor();
    // The loop stops at the shorter of the list and the status list, so rows past the end of the
    // status list keep their old text. A missing error entry gives an empty tooltip, because
    // value(i) returns a default-constructed string.
    for (int i = 0; i < lvTables->topLevelItemCount() && i < status.size(); ++i) {
        QTreeWidgetItem *item = lvTables->topLevelItem(i);
        item->setText(2, status[i]);
        item->setToolTip(2, errors.value(i));
    }
    // Bills emptied and stock kept: the counts can be brought in line with what is left at once.
    if (!TMaintenance::StockMismatchWarning(ticked).isEmpty() && AskYesNo(TMaintenance::RecountOffer)) {
        try {
            TStockLedger::Recount(FDm);
            ShowInfo(TMaintenance::Recounted);
        } catch (const TDbError &e) {
            ShowWarning(TStockLedger::RecountFailed + e.Text());
        }
    }
}
