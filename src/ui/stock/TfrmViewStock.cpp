/*
 * Builds a stock-listing window on top of the base query manager: a recount button, a search bar
 * and a class tree split beside the grid, each wired to a method that gets a row condition from
 * TStockView and passes it to List. List puts the condition on the one shared grid source,
 * attaches or reloads the grid, and on its first pass restores a saved column layout or computes a
 * default one. Database errors are caught inside a busy scope and shown only after it closes. Row
 * colour is worked out row by row from FShowWarning, the threshold text and the row's SpCount.
 */
#include "TfrmViewStock.h"

#include "admin/TRightsUi.h"
#include "basedata/TClassTreeUi.h"
#include "bills/TBillEntry.h"
#include "datastore/TMessages.h"
#include "grid/TDBGrid.h"
#include "grid/TRefillCombo.h"
#include "listing/TGridSource.h"
#include "reports/TfrmQueryReport.h"
#include "printing/TfrmReport.h"
#include "shell/TfrmBase.h"
#include "shell/Tdm.h"
#include "stock/TStockLedger.h"
#include "stock/TStockView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSplitter>
#include <QStyle>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

TfrmViewStock::TfrmViewStock(QWidget *parent) : TfrmBaseQueryManager(parent) {
    setObjectName(TStockView::LayoutName);
    setWindowTitle(TStockView::Caption);
    HideView();
    btnRefresh->setText(QStringLiteral("    刷新    "));
    btnReCount = AddButton("btnReCount", QStringLiteral("核算库存"), QStringLiteral("按已审核的单据重新核算各仓库的库存数量"),
                           QStyle::SP_BrowserReload);
    // Beside the other commands, before 退出.
    auto *bar = static_cast<QHBoxLayout *>(FToolBar->layout());
    // Removing and reinserting moves the button AddButton placed, so it ends up immediately left
    // of btnClose; the cast assumes the toolbar layout is horizontal.
    bar->removeWidget(btnReCount);
    bar->insertWidget(bar->indexOf(btnClose), btnReCount);

    // The search bar.
    auto *search = new QWidget(this);
    search->setObjectName(QStringLiteral("pnlSearch"));
    auto *row = new QHBoxLayout(search);
    row->setContentsMargins(6, 4, 6, 4);
    row->setSpacing(6);
    auto addLabelled = [&](const QString &caption, QWidget *w) {
        auto *label = new QLabel(caption, search);
        label->setBuddy(w);
        row->addWidget(label);
        row->addWidget(w);
    };
    auto *stock = new TRefillCombo(search);
    // The list is refilled each time it opens, so warehouses added since are offered; the earlier
    // text is looked up again, and if that warehouse is gone findText gives -1 and nothing stays
    // selected; without a data module the list stays empty.
    stock->BeforePopup = [stock] {
        const QString chosen = stock->currentText();
        stock->clear();
        if (Tdm *dm = Tdm::Instance())
            stock->addItems(TBillEntry::WarehouseItems(*dm));
        stock->setCurrentIndex(stock->findText(chosen));
    };
    cbbStock = stock;
    cbbStock->setObjectName(QStringLiteral("cbbStock"));
    cbbStock->setEditable(false);
    cbbStock->setMinimumContentsLength(12);
    addLabelled(QStringLiteral("按仓库查"), cbbStock);
    cbbField = new QComboBox(search);
    cbbField->setObjectName(QStringLiteral("cbbField"));
    cbbField->setEditable(false);
    cbbField->addItems(TStockView::SearchFields());
    // Index -1 leaves no field chosen, so SearchRows receives an empty field name until the user
    // picks one.
    cbbField->setCurrentIndex(-1);
    addLabelled(QStringLiteral("查询字段"), cbbField);
    edtKey = new QLineEdit(search);
    edtKey->setObjectName(QStringLiteral("edtKey"));
    edtKey->setMinimumWidth(140);
    addLabelled(QStringLiteral("查询内容"), edtKey);
    cbxLike = new QCheckBox(QStringLiteral("精确查询"), search);
    cbxLike->setObjectName(QStringLiteral("cbxLike"));
    row->addWidget(cbxLike);
    btnSearch = new QPushButton(QStringLiteral("查询(&S)"), search);
    btnSearch->setObjectName(QStringLiteral("btnSearch"));
    btnSearch->setAutoDefault(false);
    row->addWidget(btnSearch);
    row->addSpacing(16);
    btnCheckCount = new QCheckBox(QStringLiteral("启用库存报警，当库存数量小于"), search);
    btnCheckCount->setObjectName(QStringLiteral("btnCheckCount"));
    row->addWidget(btnCheckCount);
    edtCount = new QLineEdit(search);
    edtCount->setObjectName(QStringLiteral("edtCount"));
    edtCount->setAccessibleName(QStringLiteral("库存报警数量"));
    edtCount->setMaximumWidth(80);
    // Digits and the decimal point only: a threshold is never negative.
    edtCount->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]*")), edtCount));
    row->addWidget(edtCount);
    row->addWidget(new QLabel(QStringLiteral("时用红色来显示该记录"), search));
    row->addStretch(1);
    FLayout->insertWidget(1, search);

    // The class tree left of the grid.
    tvSpClass = new QTreeWidget(this);
    tvSpClass->setObjectName(QStringLiteral("tvSpClass"));
    tvSpClass->setHeaderHidden(true);
    tvSpClass->setAccessibleName(QStringLiteral("商品类别"));
    // The grid leaves the form's layout so the splitter can own it; the splitter is then added
    // with stretch 1 so it takes the spare height.
    FLayout->removeWidget(DBGrid);
    FSplitter = new QSplitter(Qt::Horizontal, this);
    FSplitter->setObjectName(QStringLiteral("Splitter1"));
    FSplitter->addWidget(tvSpClass);
    FSplitter->addWidget(DBGrid);
    FSplitter->setStretchFactor(0, 0);
    FSplitter->setStretchFactor(1, 1);
    FSplitter->setChildrenCollapsible(false);
    FSplitter->setSizes({180, 820});
    FLayout->addWidget(FSplitter, 1);

    // Without a data module FSource stays null; List and RowColour then return early, so the grid
    // stays empty.
    if (Tdm *dm = Tdm::Instance()) {
        FSource = std::make_shared<TGridSource>(dm->ADOCon(), TStockView::Rows(dm->Dialect()));
        FSource->SetRowFiller(TStockView::UnitCounts());
        for (const TStockView::TColumn &c : TStockView::Columns()) {
            DBGrid->SetColumnKind(c.Field, c.Kind);
            DBGrid->SetColumnTitle(c.Field, c.Title);
        }
        DBGrid->SetFooterSums(QStringLiteral("库存数量,库存金额"));
    }
    // RowColour reads the flag and the threshold text on each call, so every drawn row uses their
    // current values.
    DBGrid->SetRowTextColour([this](int row) { return RowColour(row); });

    // Each way of narrowing the list ends in List with a condition built from that one choice;
    // only Search also passes the current warehouse text.
    connect(tvSpClass, &QTreeWidget::currentItemChanged, this, [this] { ClassChosen(); });
    connect(cbbStock, &QComboBox::activated, this, [this] { WarehouseChosen(); });
    connect(btnSearch, &QPushButton::clicked, this, [this] { Search(); });
    connect(edtKey, &QLineEdit::returnPressed, this, [this] { Search(); });
    connect(btnReCount, &QToolButton::clicked, this, [this] { Recount(); });
    connect(btnCheckCount, &QCheckBox::toggled, this, [this] { HighlightChanged(); });
    connect(edtCount, &QLineEdit::textEdited, this, [this] { HighlightChanged(); });
}

TfrmViewStock::~TfrmViewStock() = default;

// Qt sends a show event every time the window appears; FShown makes the setup below run only on
// the first, after syncing the flag with the checkbox's starting state.
void TfrmViewStock::showEvent(QShowEvent *event) {
    TfrmBaseQueryManager::showEvent(event);
    if (FShown)
        return;
    FShown = true;
    FShowWarning = btnCheckCount->isChecked();
    ApplyAccessibleNames(this);
    ModuleIfTrue(this, QStringLiteral("mmViewStock"));
    // Loading the tree selects its root, which lists every stock row.
    ClassTreeLoad(QStringLiteral("ZlSpClass"), tvSpClass);
    tvSpClass->expandAll();
    // If loading left nothing current, selecting the first top-level item raises
    // currentItemChanged and so lists through ClassChosen; with an empty tree, or a current item
    // but no open source, the unfiltered listing runs instead.
    if (!tvSpClass->currentItem() && tvSpClass->topLevelItemCount() > 0)
        tvSpClass->setCurrentItem(tvSpClass->topLevelItem(0));
    else if (!FSource || !FSource->IsOpen())
        RefreshRecord();
}

void TfrmViewStock::List(const TSqlText &where) {
    if (!FSource)
        return;
    QString fault;
    {
        // The fault is only recorded here and shown after the scope ends, so the busy indicator is
        // gone before the warning appears.
        TBusyScope busy(TQueryReport::BusyText);
        try {
            FSource->SetWhere(where);
            // The first call attaches the source to the grid; later calls keep it and reload with
            // the new condition.
            if (DBGrid->Source() != FSource.get())
                DBGrid->SetSource(FSource);
            else
                DBGrid->Reload();
            // The flag is set before the layout is applied, so a layout is tried only once per
            // window, even if that attempt throws.
            if (!FLayoutSet) {
                FLayoutSet = true;
                if (QFileInfo::exists(LayoutFileName())) {
                    DBGrid->RestoreLayout(LayoutFileName());
                } else {
                    QList<TfrmQueryReport::TLayoutHint> columns;
                    for (const TStockView::TColumn &c : TStockView::Columns())
                        columns.append({c.Title, c.Field, c.Field == QLatin1String("CKName") ? 12 : 0});
                    DBGrid->ApplyLayout(
                        TfrmQueryReport::DefaultLayout(QFontMetrics(DBGrid->font()), columns, FSource->FieldNames()));
                }
            }
        } catch (const TDbError &e) {
            fault = e.Text();
            // Detaching leaves the grid empty instead of showing rows of the previous condition.
            DBGrid->SetSource(nullptr);
        }
    }
    if (!fault.isEmpty())
        ShowWarning(QStringLiteral("读取库存信息出错：") + fault);
}

void TfrmViewStock::RefreshRecord() { List(TStockView::AllRows()); }

// With no current item nothing is listed; otherwise the condition covers the nodes
// ClassNodeDescendants returns for the chosen one.
void TfrmViewStock::ClassChosen() {
    QTreeWidgetItem *node = tvSpClass->currentItem();
    if (!node)
        return;
    List(TStockView::ClassRows(ClassNodeDescendants(node)));
}

void TfrmViewStock::WarehouseChosen() {
    // An index of -1 means no warehouse is chosen, so no warehouse condition is built.
    if (cbbStock->currentIndex() < 0)
        return;
    List(TStockView::WarehouseRows(cbbStock->currentText()));
}

void TfrmViewStock::Search() {
    TSqlText where;
    // On a refusal from SearchRows the result is shown and the grid keeps its current rows;
    // otherwise the condition it wrote into where is listed.
    const TResult r = TStockView::SearchRows(cbbField->currentText(), edtKey->text(), cbxLike->isChecked(),
                                             cbbStock->currentText(), where);
    if (!r.Ok) {
        ShowResult(r);
        return;
    }
    List(where);
}

void TfrmViewStock::HighlightChanged() {
    // Only the flag is stored; the threshold text is read again in RowColour for every row.
    FShowWarning = btnCheckCount->isChecked();
    // Every row drawn anew with the threshold as it stands.
    DBGrid->SetRowTextColour([this](int row) { return RowColour(row); });
}

QColor TfrmViewStock::RowColour(int row) const {
    // An invalid QColor leaves the grid's own text colour, which is the result whenever the
    // warning is off or no source is open; otherwise IsLow decides from the threshold text and the
    // row's SpCount.
    if (!FShowWarning || !FSource || !FSource->IsOpen())
        return {};
    return TStockView::IsLow(FShowWarning, edtCount->text(), FSource->Value(row, QStringLiteral("SpCount")))
               ? QColor(Qt::red)
               : QColor();
}

void TfrmViewStock::Recount() {
    if (!AskYesNo(TStockLedger::RecountAsk))
        return;
    Tdm *dm = Tdm::Instance();
    if (!dm)
        return;
    QString fault;
    {
        TBusyScope busy(TStockLedger::RecountBusy);
        // As in List, the error is held until the busy scope has closed, and exactly one of the
        // success and failure messages is shown.
        try {
            TStockLedger::Recount(*dm);
        } catch (const TDbError &e) {
            fault = e.Text();
        }
    }
    if (fault.isEmpty())
        ShowInfo(TStockLedger::RecountDone);
    else
        ShowWarning(TStockLedger::RecountFailed + fault);
}

void TfrmViewStock::PrintRecord() {
    // A blank or missing SpCode on the current row, for instance in an empty grid, prints nothing.
    if (DBGrid->CurrentValue(QStringLiteral("SpCode")).toString().trimmed().isEmpty())
        return;
    TfrmReport::ShowListReport(QStringLiteral("btStockView"), DBGrid);
}
