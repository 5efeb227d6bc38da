// The bill type catalogue: every column it names exists in the schema, every window can be built
// from it, and the texts that differ from type to type are each type's own.
#include "bills/TBillDraft.h"
#include "catalogue/TBillTypes.h"
#include "catalogue/TFunModuleCatalogue.h"
#include "catalogue/TSchema.h"

#include <QSet>
#include <QTest>

namespace {
// Returns an empty string when ok is true, otherwise "type: what". Callers append every result
// unconditionally, and the empty entries are removed before the final check, so only failures are
// reported.
QString Check(bool ok, const QString &type, const QString &what) {
    return ok ? QString() : type + ": " + what;
}
} // namespace

// Checks the static bill type catalogue against the schema and the function module catalogue, with
// no database involved.
class TestBillTypes : public QObject {
    Q_OBJECT
private slots:
    // A column name that the schema does not know would only fail at run time, in one window.
    void columnsExistInTheSchema() {
        // Faults from all types are collected so that a single run lists every bad column instead
        // of stopping at the first one.
        QStringList faults;
        for (const TBillTypeInfo &t : BillTypes()) {
            const TTableDef *h = TSchema::FindTable(t.Table);
            const TTableDef *d = TSchema::FindTable(t.DetailTable());
            // Both tables must exist before the lambdas dereference h and d. QVERIFY2 returns from
            // the slot on failure, so no null pointer is used after it.
            QVERIFY2(h && d, qPrintable(t.Table));
            // An empty column name means the type has no such box, so only non-empty names are
            // looked up in the header table. The role only labels the fault message.
            auto header = [&](const QString &col, const char *role) {
                if (!col.isEmpty() && !h->Column(col))
                    faults << t.Table + ": header column " + col + " (" + role + ")";
            };
            header(t.HandlerColumn, "handler");
            header(t.NoteColumn, "note");
            header(t.RemarkColumn, "remark");
            header(t.PartnerKeyColumn, "partner key");
            header(t.PartnerNameColumn, "partner name");
            header(t.WarehouseColumn, "warehouse");
            header(t.WarehouseNameColumn, "warehouse name");
            header(t.OutWarehouseColumn, "source warehouse");
            header(t.OutWarehouseNameColumn, "source warehouse name");
            header(t.SourceCodeColumn, "source code");
            header(t.TotalColumn, "total");
            header(t.AmountColumn, "footer");
            // Register and search fields are read from the header table too, so they are checked
            // against h rather than the detail table.
            for (const TRegisterColumn &c : t.RegisterColumns)
                header(c.Field, "register");
            for (const TFieldObj &f : t.SearchFields)
                header(f.FEnName, "search");
            // Grid columns belong to the detail table. A column with an empty Field is skipped, as
            // it is for the header columns.
            for (const TGridColumn &g : t.GridColumns)
                if (!g.Field.isEmpty() && !d->Column(g.Field))
                    faults << t.Table + ": detail column " + g.Field;
            // A type that names a settling table needs that table to exist and to carry a
            // BusBillCode column.
            if (!t.SettledByTable.isEmpty()) {
                const TTableDef *s = TSchema::FindTable(t.SettledByTable);
                if (!s || !s->Column("BusBillCode"))
                    faults << t.Table + ": settled by " + t.SettledByTable;
            }
            // Two consistency rules: any stock effect needs a warehouse column, and a transfer
            // also needs a source warehouse column.
            if (t.HasStockEffect() && t.WarehouseColumn.isEmpty())
                faults << t.Table + ": stock effect without a warehouse";
            if (t.Stock == TStockEffect::Transfer && t.OutWarehouseColumn.isEmpty())
                faults << t.Table + ": transfer without a source";
        }
        // All faults are joined with newlines into one failure message.
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
    }

    // What the entry window and the register are built from, for every type.
    void everyTypeIsComplete() {
        QStringList faults;
        // The module names are collected first so that every type's ModuleName can be looked up in
        // the set.
        QSet<QString> modules;
        for (const TFunModuleRow &r : FunModuleCatalogue())
            modules.insert(r.ModuleEnName);
        // The set of table names is compared with 19 at the end, so two types sharing a table
        // would shrink the set and fail that check.
        QSet<QString> tables;
        for (const TBillTypeInfo &t : BillTypes()) {
            const QString n = t.Table;
            tables.insert(n);
            const int cols = t.GridColumns.size();
            // Valid cell indexes run from 1 to cols-1, because column 0 is the line-number column.
            // With cols = 8, indexes 1 to 7 pass, while 0 and 8 fail.
            auto inGrid = [cols](int c) { return c >= 1 && c < cols; };
            // The prefix must be exactly three characters, the last being a dot: two characters
            // followed by '.'.
            faults << Check(t.Prefix.size() == 3 && t.Prefix.endsWith('.'), n, "prefix");
            // Only the leading word of each title is checked. The view title may start with either
            // of two words.
            faults << Check(t.NewTitle.startsWith("新建") && t.EditTitle.startsWith("编辑") &&
                                (t.ViewTitle.startsWith("查看") || t.ViewTitle.startsWith("浏览")),
                            n, "titles");
            faults << Check(modules.contains(t.ModuleName), n, "module " + t.ModuleName);
            faults << Check(!t.RegisterCaption.isEmpty() && !t.RegisterColumns.isEmpty(), n, "register");
            faults << Check(!t.SearchFields.isEmpty() && t.SearchFields.first().FEnName == "BillCode", n,
                            "search fields");
            // At least four columns are needed, and the first one must carry the sequence-number
            // title.
            faults << Check(cols >= 4 && t.GridColumns.first().Title == "序号", n, "grid");
            faults << Check(inGrid(t.LineKeyColumn), n, "line key");
            // A negative TotalGridColumn means the type has no total column, so only non-negative
            // values must fall inside the grid.
            faults << Check(t.TotalGridColumn < 0 || inGrid(t.TotalGridColumn), n, "total column");
            // The Enter path must start at column 1, the first cell after the line number.
            faults << Check(!t.GridEnterColumns.isEmpty() && t.GridEnterColumns.first() == 1, n,
                            "enter order");
            // The three index lists are concatenated, so each required cell, Enter stop and total
            // dependency must fall inside the grid.
            for (int c : t.RequiredCells + t.GridEnterColumns + t.TotalRequires)
                faults << Check(inGrid(c), n, QString("cell %1").arg(c));
            // Every Enter stop after the first must be editable. Together with the next loop, the
            // editable columns are exactly the Enter stops, with column 1 exempt from the editable
            // rule.
            for (int c : t.GridEnterColumns.mid(1))
                faults << Check(t.GridColumns[c].Editable, n,
                                QString("Enter reaches column %1, not editable").arg(c));
            for (int c = 1; c < cols; ++c)
                faults << Check(!t.GridColumns[c].Editable || t.GridEnterColumns.contains(c), n,
                                QString("editable column %1 not on the Enter path").arg(c));
            // Each column shows its own field of the line; number columns a number field.
            QSet<int> fields;
            // Column 0 is skipped here; it is checked separately after the loop.
            for (int c = 1; c < cols; ++c) {
                const TGridColumn &g = t.GridColumns[c];
                // Any kind other than Text counts as a number column.
                const bool number = g.Kind != TCellKind::Text;
                // A fresh line is used only to ask which accessor serves the field: Number returns
                // non-null for numeric fields, and Text serves text fields.
                TBillLine line;
                // No data column may show LineNo, and no two columns may show the same field. The
                // fields set catches repeats because each field is inserted after it is checked.
                faults << Check(g.Line != TLineField::LineNo && !fields.contains(int(g.Line)), n,
                                QString("line field of column %1").arg(c));
                // The column kind must agree with the line accessor. A number column needs a
                // non-null Number, and a text column needs a Text result.
                faults << Check(number == (line.Number(g.Line) != nullptr) && (number || line.Text(g.Line)),
                                n, QString("kind of column %1").arg(c));
                fields.insert(int(g.Line));
            }
            // Column 0 must be the one that shows LineNo.
            faults << Check(t.GridColumns.first().Line == TLineField::LineNo, n, "line number column");
            // Every type validates at least the code, the handler and the lines.
            faults << Check(
                t.CheckSteps.contains(TCheckStep::Code) && t.CheckSteps.contains(TCheckStep::Handler) &&
                    t.CheckSteps.contains(TCheckStep::Lines),
                n, "checks");
            const TBillMessages &m = t.Msg;
            // Each optional check step is paired with its message. A type that runs the step must
            // supply the text, while a type without the step may leave it empty.
            const QList<QPair<TCheckStep, QString>> stepTexts = {
                {TCheckStep::Partner, m.NoPartner},           {TCheckStep::Warehouse, m.NoWarehouse},
                {TCheckStep::OutWarehouse, m.NoOutWarehouse}, {TCheckStep::SameWarehouse, m.SameWarehouse},
                {TCheckStep::Account, m.NoAccount},           {TCheckStep::PositiveTotal, m.ZeroTotal},
                {TCheckStep::Lines, m.LinesIncomplete}};
            for (const auto &[step, text] : stepTexts)
                faults << Check(!t.CheckSteps.contains(step) || !text.isEmpty(), n, "text of a check");
            // These texts are needed by every type, whatever check steps it runs.
            for (const QString &text :
                 {m.NotSaved, m.EntryBusy, m.EmptyEdit, m.EmptyView, m.EmptyDelete, m.EmptyAudit,
                  m.EmptyUnAudit, m.EditAudited, m.DeleteAudited, m.DeleteAsk, m.DeleteFailPrefix,
                  m.AlreadyAudited, m.AlreadyDraft, m.RegisterBusy, m.AuditOk, m.AuditFailPrefix, m.UnAuditOk,
                  m.UnAuditFailPrefix})
                faults << Check(!text.isEmpty(), n, "register or audit text");
            // A settled refusal text exists exactly when a settling table is named, in both
            // directions.
            faults << Check(t.SettledByTable.isEmpty() == m.Settled.isEmpty(), n, "settled refusal");
            faults << Check(!t.HeaderLabel(THeaderBox::Code).isEmpty() &&
                                !t.HeaderLabel(THeaderBox::Handler).isEmpty(),
                            n, "header labels");
        }
        // Removes the empty strings left by passing Check calls.
        faults.removeAll(QString());
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
        QCOMPARE(tables.size(), 19);
        // FindBillType trims blanks and ignores case, and a name that is not a known table yields
        // null.
        QVERIFY(FindBillType(" ckjh ") == FindBillType("CKJH"));
        QVERIFY(!FindBillType("CKJH_2"));
    }

    // Texts that differ in small words from type to type: each type keeps its own.
    void ownTexts_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("actual");
        QTest::addColumn<QString>("expected");
        auto row = [](const char *tag, const char *table, const QString &actual, const char *expected) {
            QTest::newRow(tag) << QString(table) << actual << QString(expected);
        };
        // The results are dereferenced directly, so these four types must exist in the catalogue.
        const TBillMessages &jh = FindBillType("CKJH")->Msg;
        const TBillMessages &th = FindBillType("CKTH")->Msg;
        const TBillMessages &sx = FindBillType("SXCH")->Msg;
        const TBillMessages &st = FindBillType("SXTH")->Msg;
        // The expected texts differ from type to type only in small words and punctuation. Each
        // row pins the exact string of one type.
        row("CKJH already audited", "CKJH", jh.AlreadyAudited, "单据已经处于审核状态，不需再执行此操作。");
        row("CKTH already audited", "CKTH", th.AlreadyAudited, "单据已经处于审核状态，不能执行此操作。");
        row("SXCH already audited", "SXCH", sx.AlreadyAudited, "单据已经处于审核状态，不需执行此操作。");
        row("SXTH already audited", "SXTH", st.AlreadyAudited, "单据已经处于审核状态。不需要执行此操作");
        row("CKJH edit audited", "CKJH", jh.EditAudited, "已审核单据不能修改，请去审后再修改。");
        row("CKTH edit audited", "CKTH", th.EditAudited, "已审核的单据不能修改，请去审后再修改。");
        row("SXTH edit audited", "SXTH", st.EditAudited, "已审核单据不能修改，请去审后再修改。。。");
        row("SXCH delete audited", "SXCH", sx.DeleteAudited, "单据已审核不能删除，请去审后再删除。");
        row("CKJH settled", "CKJH", jh.Settled, "单据去审失败，已发生付款记录，此单据不能去审。");
        row("CKTH settled", "CKTH", th.Settled, "单据去审失败，已有付款记录，不能去审。");
        row("SXCH settled", "SXCH", sx.Settled, "单据去审失败，已有收款记录，不能去审。");
        row("CKJH lines", "CKJH", jh.LinesIncomplete, "表格中的商品资料填写不完整。如，数量，单价等");
        row("SXCH lines", "SXCH", sx.LinesIncomplete, "表格中的商品资料填写不完整。如数量，单价等");
        row("SXTH not saved", "SXTH", st.NotSaved, "本单据尚未保存，不能执行审核操作。");
        row("CKJH un-audit empty", "CKJH", jh.EmptyUnAudit, "没有采购入库单据。");
        row("SXCH edit title", "SXCH", FindBillType("SXCH")->EditTitle, "编辑销售出库单");
        row("CKTH view title", "CKTH", FindBillType("CKTH")->ViewTitle, "浏览采购退货单");
        row("CKDB un-audit", "CKDB", FindBillType("CKDB")->Msg.UnAuditOk, "单据去核成功。");
        row("LRTH module", "LRTH", FindBillType("LRTH")->ModuleName, "mmLRRK");
        row("JCRK report", "JCRK", FindBillType("JCRK")->ReportKind, "btJCHR");
        // Indexes into the column lists directly, so this row breaks if the column order of that
        // type changes.
        row("SXCH price title", "SXCH", FindBillType("SXCH")->GridColumns[6].Title, "售价");
        row("CKTH unit code title", "CKTH", FindBillType("CKTH")->RegisterColumns[3].Title, "往来单位简码");
    }
    void ownTexts() {
        QFETCH(QString, actual);
        QFETCH(QString, expected);
        QCOMPARE(actual, expected);
    }

    // The refusals of a blank code differ: some registers say it, others open nothing silently.
    void blankCodeRefusals() {
        // A blank-code message is either the shared TBillTexts::BlankCode or empty, where empty
        // means the action does nothing silently. Edit and view may differ within one type.
        QCOMPARE(FindBillType("CKJH")->Msg.BlankCodeEdit, TBillTexts::BlankCode);
        QVERIFY(FindBillType("CKJH")->Msg.BlankCodeView.isEmpty());
        QCOMPARE(FindBillType("CKTH")->Msg.BlankCodeView, TBillTexts::BlankCode);
        QVERIFY(FindBillType("SXTH")->Msg.BlankCodeEdit.isEmpty());
        QVERIFY(FindBillType("SPRK")->Msg.BlankCodeEdit.isEmpty());
        QCOMPARE(FindBillType("SPCK")->Msg.BlankCodeEdit, TBillTexts::BlankCode);
    }
};

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, with no widgets.
QTEST_GUILESS_MAIN(TestBillTypes)
#include "tst_BillTypes.moc"
