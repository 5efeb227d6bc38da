/*
 * Carries out the shared work of the base-data pages, driven by a TMember that names the table,
 * its fields, keys and reference checks. SearchCondition and ClassCondition build the WHERE text
 * for the list. Validate checks an edit's values before SaveNew or SaveEdit writes them. SaveNew
 * and SaveEdit run in a TTransactionGuard, lock the table on the server, check the code again and
 * log through dm.WriteLog. LoadRow turns a row's columns back into shown texts, which SaveEdit
 * also uses to log what changed. CheckDelete tests references before the question is asked, and
 * Delete tests them again inside its transaction; TDbError is turned into a TResult or TOutcome
 * text.
 */
#include "TBaseInfo.h"

#include <tuple>

#include "../datastore/Common.h"
#include "../datastore/TDecimal.h"
#include "../datastore/TDialect.h"
#include "../datastore/TQuery.h"
#include "../catalogue/TSchema.h"
#include "../search/TSearchIndex.h"
#include "../shell/TTransactionGuard.h"
#include "../datastore/TOpLog.h"
#include "../datastore/TGlobals.h"
#include "../shell/Tdm.h"

#include <QRegularExpression>
#include <stdexcept>
#include "../datastore/TClock.h"

namespace TBaseInfo {

namespace {

const QString SaveTip = QStringLiteral("提示：");
const QString RowGone = QStringLiteral("该记录已经不存在，可能已被其他用户删除。");

// True only when the schema knows both the table and the column and the type is Integer, Counter,
// Money or Double; an unknown table or column counts as text, so its search uses text matching.
bool IsNumericColumn(const TMember &m, const QString &column) {
    const TTableDef *t = TSchema::FindTable(m.Table);
    const TColumnDef *c = t ? t->Column(column) : nullptr;
    return c && (c->Type == TColType::Integer || c->Type == TColType::Counter || c->Type == TColType::Money ||
                 c->Type == TColType::Double);
}

// The class key of "12)五金工具"; 0 when the text names no class.
int ClassKey(const QString &text) {
    // A thrown invalid_argument and an id of zero or less both become 0, so callers test for "no
    // class" against that one value.
    try {
        const int id = GetPairID(text.trimmed());
        return id > 0 ? id : 0;
    } catch (const std::invalid_argument &) {
        return 0;
    }
}

// A class field is blank when no positive key can be read from it, so a bare name such as "五金工具"
// counts as blank even though the text is not empty.
bool IsBlank(const TInputField &f, const QString &value) {
    if (f.Kind == TFieldKind::Class)
        return ClassKey(value) == 0;
    return value.trimmed().isEmpty();
}

// A numeric key that does not parse binds -1 instead of the text, so the comparison stays numeric
// rather than failing on the server.
QVariant RowKeyValue(const TMember &m, const QString &key) {
    if (!m.RowKeyNumeric)
        return key.trimmed();
    bool ok = false;
    const int id = key.trimmed().toInt(&ok);
    return ok ? QVariant(id) : QVariant(-1);
}

// The value a field writes into its column.
QVariant ColumnValue(const Tdm &dm, const TInputField &f, const QString &text) {
    // Money and Number fields fall back to the field's Default when empty, and to an empty
    // TDecimal when even that does not parse. Date fields that do not parse write the dialect's
    // value for a null QDateTime, and Class fields write 0 when no key is given.
    const QString t = text.trimmed();
    switch (f.Kind) {
    case TFieldKind::Class:
        return ClassKey(t);
    case TFieldKind::Money:
    case TFieldKind::Number:
        return TDecimal::Parse(t.isEmpty() ? f.Default : t).value_or(TDecimal()).ToSqlText();
    case TFieldKind::Date: {
        const QDate day = ParseDate(t);
        return dm.Dialect().DateTimeValue(day.isValid() ? QDateTime(day, QTime(0, 0)) : QDateTime());
    }
    default:
        return t;
    }
}

// One query per TRefCheck, each limited to its first row by the dialect; the first hit stops the
// loop. Extra is appended as a raw condition. A member with no RefChecks is never referenced.
bool RowReferenced(Tdm &dm, const TMember &m, const QVariant &refKey) {
    for (const TRefCheck &r : m.RefChecks) {
        QString sql = QStringLiteral("SELECT 1 FROM ") + r.Table + QStringLiteral(" WHERE ") + r.Column +
                      QStringLiteral("=:k");
        if (!r.Extra.isEmpty())
            sql += QStringLiteral(" AND ") + r.Extra;
        TQuery q(dm.ADOCon(), dm.Dialect().FirstRow(sql));
        q.Bind("k", refKey).Exec();
        if (q.Next())
            return true;
    }
    return false;
}

// The value other tables store for the row; invalid when the row is gone.
QVariant RefKeyOf(Tdm &dm, const TMember &m, const QString &rowKey) {
    // RefKeyColumn may differ from RowKey, because other tables may store a code rather than the
    // row's key. The value is returned as an int or as trimmed text, matching how the referencing
    // columns are compared.
    TQuery q(dm.ADOCon(), QStringLiteral("SELECT ") + m.RefKeyColumn + QStringLiteral(" FROM ") + m.Table +
                              QStringLiteral(" WHERE ") + m.RowKey + QStringLiteral("=:k"));
    q.Bind("k", RowKeyValue(m, rowKey)).Exec();
    if (!q.Next())
        return {};
    const QVariant v = q.Value(0);
    if (m.RefKeyNumeric)
        return v.toInt();
    return v.toString().trimmed();
}

// When the code is optional and left blank it is never a duplicate, so any number of rows may
// leave it empty.
bool CodeTaken(Tdm &dm, const TMember &m, const QString &code) {
    if (!m.CodeRequired && code.trimmed().isEmpty())
        return false;
    return dm.HaveValue(m.Table, m.CodeColumn, code);
}

// Packs the refusal with the name of the field the page returns to, plus the two flags the page
// reads for that control.
TOutcome Refused(const TResult &r, const QString &field, bool dropDown = false, bool selectAll = false) {
    TOutcome o;
    o.Result = r;
    o.Field = field;
    o.DropDown = dropDown;
    o.SelectAll = selectAll;
    return o;
}

// The code field gets the focus with its text selected, ready to be typed over.
TOutcome Duplicate(const TMember &m) {
    return Refused(TResult::Warn(m.DuplicateText), m.CodeField, false, true);
}

// Database failures carry no field, so the focus stays where it was.
TOutcome SaveFailed(const QString &text) {
    return Refused(TResult::Warn(SaveTip + text), {});
}

// The second of two workstations adding the same code must meet the duplicate message, not a
// database error: on the server the table is locked against other writers until the insert is
// committed (readers are not held up).
void LockForInsert(Tdm &dm, const TMember &m) {
    if (dm.Dialect().IsServer())
        TQuery::ExecText(dm.ADOCon(), QStringLiteral("LOCK TABLE ") + m.Table +
                                          QStringLiteral(" IN SHARE ROW EXCLUSIVE MODE"));
}

// What the log says of a row: the page's caption and the row's code.
QString LogText(const TMember &m, const QString &code, const QString &what) {
    // For example a caption "仓库", what "新增" and code "01" give "仓库：新增 01"; an empty code drops the
    // space as well.
    return m.Caption + QStringLiteral("：") + what + (code.isEmpty() ? QString() : QLatin1Char(' ') + code);
}

// The fields whose shown text a change altered, with the text before and after.
QString ChangedFields(const TMember &m, const TValues &before, const TValues &after) {
    // Every field is passed to TOpLog::Change with its label and its text before and after, and
    // the parts are joined for one log line.
    QStringList parts;
    for (const TInputField &f : m.Fields)
        parts << TOpLog::Change(f.Label, before.value(f.Name), after.value(f.Name));
    return TOpLog::Join(parts);
}

} // namespace

// True when no code point has case, so lower() would change nothing; "五金12" is case free, "ab" is
// not, and an empty text is case free.
bool CaseFree(const QString &text) {
    for (const char32_t u : text.toUcs4()) {
        const QChar::Category c = QChar::category(u);
        // A lower-case letter may be what another one lowers to even where it has no upper case
        // of its own (ß from ẞ).
        if (c == QChar::Letter_Uppercase || c == QChar::Letter_Lowercase || c == QChar::Letter_Titlecase ||
            QChar::toLower(u) != u || QChar::toUpper(u) != u || QChar::toTitleCase(u) != u)
            return false;
    }
    return true;
}

// Only on the server and only for case-free text is the column cast to text; otherwise the bare
// column is compared.
QString TextColumn(const TDialect &dialect, const QString &column, const QString &text) {
    if (dialect.IsServer() && CaseFree(text))
        return column + QStringLiteral("::text");
    return column;
}

// On the server a key with case is matched against lower(column::text), with Contains told so
// through its third argument. TSearchIndex::Filter may add a narrowing condition: it stands alone
// when it decides the match, is ANDed with the exact one when it does not, and is dropped when it
// is empty.
TSqlText ContainsCondition(const TDialect &dialect, const QString &table, const QString &column, const QString &key,
                           const QString &piece) {
    const bool caseFree = CaseFree(key);
    const TSqlText exact =
        !dialect.IsServer() || caseFree
            ? TDialect::Contains(TextColumn(dialect, column, key), key)
            : TDialect::Contains(QStringLiteral("lower(") + column + QStringLiteral("::text)"), key, true);
    bool decides = false;
    const TSqlText narrow = TSearchIndex::Filter(dialect, table, column, key, caseFree, &decides, piece);
    if (narrow.isEmpty())
        return exact;
    return decides ? narrow : narrow + QStringLiteral(" AND ") + exact;
}

// where is cleared first, so every early return leaves no condition behind. An unknown field gives
// an Info, and an empty key succeeds with no filter.
TResult SearchCondition(const TMember &m, const TDialect &dialect, const QString &enName, const QString &key,
                        bool exact, TSqlText &where) {
    where = TSqlText();
    const TFieldObj *field = m.SearchField(enName);
    if (!field)
        return TResult::Info(QStringLiteral("请选择查询字段。"));
    const QString column = field->FEnName;
    const QString k = key.trimmed();
    if (k.isEmpty())
        return TResult::Success();
    if (TResult r = CheckInputText(field->FChName, k, MaxSearchTextLength); !r)
        return r;
    // A field counts as a date by its Chinese name containing "日期"; the key must be a full date,
    // and it selects that one day.
    if (field->FChName.contains(QStringLiteral("日期"))) {
        if (!IsDateText(k))
            return TResult::Warn(QStringLiteral("日期非法，请重新输入。格式如：2011-01-01"));
        const QDate day = ParseDate(k);
        where = QString(QStringLiteral(" WHERE ") + dialect.DateRange(column, day, day));
        return TResult::Success();
    }
    // Numeric columns never get a plain text comparison: exact search compares numbers, and
    // partial search casts the column to text.
    if (IsNumericColumn(m, column)) {
        if (exact) {
            // A number equals a number: a key that is none matches no row (the server would
            // refuse the comparison outright).
            const std::optional<TDecimal> n = TDecimal::Parse(k);
            where = n ? QString(QStringLiteral(" WHERE ") + column + QStringLiteral(" = ") + n->ToSqlText())
                      : QStringLiteral(" WHERE 1=0");
        } else {
            // The server has no LIKE on numbers; the digits as text match on both engines.
            where = QStringLiteral(" WHERE ") +
                    TDialect::Contains(QStringLiteral("CAST(") + column + QStringLiteral(" AS TEXT)"), k);
        }
        return TResult::Success();
    }
    // Other columns use equality for exact search, and ContainsCondition, with its case and index
    // handling, otherwise.
    if (exact)
        where = QStringLiteral(" WHERE ") + TDialect::Equals(column, k);
    else
        where = QStringLiteral(" WHERE ") + ContainsCondition(dialect, m.Table, column, k);
    return TResult::Success();
}

// A class id of 0 or less means no class filter; otherwise the class and all its descendants are
// matched.
QString ClassCondition(const QList<TClassTree::TClassRow> &rows, int classId) {
    if (classId <= 0)
        return {};
    return ClassCondition(TClassTree::DescendantIds(rows, classId));
}

// Only digits separated by single commas pass, so nothing else reaches the SQL. For example
// "3,7,12" gives " WHERE ClassID IN(3,7,12)", while "3, 7" or an empty list gives no condition at
// all.
QString ClassCondition(const QString &idList) {
    static const QRegularExpression ids(QStringLiteral("^[0-9]+(,[0-9]+)*$"));
    const QString list = idList.trimmed();
    if (!ids.match(list).hasMatch())
        return {};
    return QStringLiteral(" WHERE ClassID IN(") + list + QLatin1Char(')');
}

// The checks run in order: required fields, column widths, numbers, dates, the duplicate code and
// finally the stop question; the first refusal is returned.
TOutcome Validate(Tdm &dm, const TMember &m, int opt, TValues &values) {
    for (const TRequired &r : m.Required) {
        const TInputField *f = m.Field(r.Field);
        if (f && IsBlank(*f, values.value(f->Name)))
            return Refused(TResult::Warn(r.Message), f->Name, r.DropDown);
    }
    // What the table cannot hold is refused here, naming the field, rather than by the engine.
    const TTableDef *table = TSchema::FindTable(m.Table);
    for (const TInputField &f : m.Fields) {
        const TColumnDef *c = table ? table->Column(f.Column) : nullptr;
        // Columns that are not text, or are unknown to the schema, are checked with width 0.
        const int width = c && c->Type == TColType::Text ? c->Width : 0;
        if (TResult r = CheckInputText(f.Label, values.value(f.Name).trimmed(), width); !r)
            return Refused(r, f.Name, false, true);
    }
    for (const TInputField &f : m.Fields) {
        if (f.Kind != TFieldKind::Money && f.Kind != TFieldKind::Number)
            continue;
        // The caller's values are changed: a blank number takes the field's Default, so the save
        // that follows writes that default.
        QString &text = values[f.Name];
        if (text.trimmed().isEmpty())
            text = f.Default;
        if (!TDecimal::Parse(text))
            return Refused(TResult::Warn(f.Label.trimmed() + QStringLiteral("必须是数字。")), f.Name, false,
                           true);
    }
    for (const TInputField &f : m.Fields)
        if (f.Kind == TFieldKind::Date && !values.value(f.Name).trimmed().isEmpty() &&
            !IsDateText(values.value(f.Name)))
            return Refused(TResult::Warn(QStringLiteral("日期非法，请重新输入。格式如：2011-01-01")), f.Name);
    // Only when opt is 0 is the code checked against the table here; a database error during that
    // check becomes a save failure.
    if (opt == 0) {
        try {
            if (CodeTaken(dm, m, values.value(m.CodeField)))
                return Duplicate(m);
        } catch (const TDbError &e) {
            return SaveFailed(e.Text());
        }
    }
    // The stop question is asked only after all other checks pass; the outcome carries no refusal,
    // just Confirm.
    if (!m.StopField.isEmpty() && values.value(m.StopField).trimmed() == m.StopValue) {
        TOutcome o;
        o.Confirm = m.StopQuestion;
        return o;
    }
    return TOutcome::Ok();
}

// Parameters are named :p0, :p1 and so on in the order they are added, so params[i] and binds[i]
// always belong together.
TOutcome SaveNew(Tdm &dm, const TMember &m, const TValues &values) {
    QStringList cols;
    QStringList params;
    QList<QVariant> binds;
    auto add = [&](const QString &column, const QVariant &value) {
        cols << column;
        params << QStringLiteral(":p%1").arg(binds.size());
        binds << value;
    };
    for (const TInputField &f : m.Fields)
        add(f.Column, ColumnValue(dm, f, values.value(f.Name)));
    for (const TConstant &c : m.ConstantsOnAdd)
        add(c.Column, c.Value);
    // InputDate and the last-change column get the same moment.
    const QVariant now = dm.Dialect().DateTimeValue(TClock::Now());
    add(QStringLiteral("OperMan"), dm.Session().sUserName.trimmed());
    add(QStringLiteral("InputDate"), now);
    if (!m.LastChangeColumn.isEmpty())
        add(m.LastChangeColumn, now);

    const QString code = values.value(m.CodeField).trimmed();
    TOutcome out;
    try {
        TTransactionGuard guard(dm);
        LockForInsert(dm, m);
        // Validate's check ran outside this transaction; repeated under the lock, it catches a
        // code another workstation added in between.
        if (CodeTaken(dm, m, code))
            return Duplicate(m);
        TQuery ins(dm.ADOCon(), QStringLiteral("INSERT INTO ") + m.Table + QStringLiteral(" (") +
                                    cols.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") +
                                    params.join(QStringLiteral(", ")) + QLatin1Char(')'));
        for (int i = 0; i < binds.size(); ++i)
            ins.Bind(params[i], binds[i]);
        ins.Exec();
        // A numeric row key is read back as the highest key among rows with this code.
        if (m.RowKeyNumeric) {
            // The newest row of this code: nobody else can have added one while the lock is held.
            TQuery id(dm.ADOCon(), QStringLiteral("SELECT MAX(") + m.RowKey + QStringLiteral(") FROM ") +
                                       m.Table + QStringLiteral(" WHERE ") + m.CodeColumn +
                                       QStringLiteral("=:c"));
            id.Bind("c", code).Exec();
            if (id.Next())
                out.RowKey = QString::number(id.Value(0).toInt());
        } else {
            // A text row key is the trimmed value of the field whose column is RowKey, so the
            // member must have such a field.
            out.RowKey = values.value(m.FieldOfColumn(m.RowKey)->Name).trimmed();
        }
        dm.WriteLog(TOpLog::Add, m.Table, out.RowKey, LogText(m, code, QStringLiteral("新增")));
        guard.Commit();
    } catch (const TDbError &e) {
        // A unique key refusing the row means the code was taken after all.
        try {
            // If the code now turns out to be taken, the user sees the duplicate message; an error
            // in this check is ignored and the original error is reported.
            if (CodeTaken(dm, m, code))
                return Duplicate(m);
        } catch (const TDbError &) {
        }
        return SaveFailed(e.Text());
    }
    return out;
}

TOutcome SaveEdit(Tdm &dm, const TMember &m, const QString &rowKey, const TValues &values) {
    TOutcome out;
    out.RowKey = rowKey.trimmed();
    // When SaveEditWrites is false, the page gets the row key back and nothing is written.
    if (!m.SaveEditWrites)
        return out;
    QStringList sets;
    QList<QPair<QString, QVariant>> binds;
    auto set = [&](const QString &column, const QVariant &value) {
        const QString p = QStringLiteral(":p%1").arg(binds.size());
        sets << column + QLatin1Char('=') + p;
        binds.append({p, value});
    };
    for (const TInputField &f : m.Fields) {
        // With CodeFixedOnEdit set, the row key column is left out of the SET list, so the key
        // cannot change.
        if (m.CodeFixedOnEdit && f.Column.compare(m.RowKey, Qt::CaseInsensitive) == 0)
            continue;
        set(f.Column, ColumnValue(dm, f, values.value(f.Name)));
    }
    set(QStringLiteral("OperMan"), dm.Session().sUserName.trimmed());
    if (!m.LastChangeColumn.isEmpty())
        set(m.LastChangeColumn, dm.Dialect().DateTimeValue(TClock::Now()));
    // A name that must be unique may be changed, but not to another row's: two warehouses
    // called alike could not be told apart on a bill. The check and the change are one unit,
    // locked against another workstation's add or rename like an add is.
    const QString code = values.value(m.CodeField).trimmed();
    // The uniqueness check runs only when the code may change, the member has a code column and
    // the code is not empty.
    const bool checkCode = !m.CodeFixedOnEdit && !m.CodeColumn.isEmpty() && !code.isEmpty();
    try {
        TTransactionGuard guard(dm);
        if (checkCode) {
            LockForInsert(dm, m);
            // Counts the other rows with this code, leaving out the row being edited.
            TQuery other(dm.ADOCon(), QStringLiteral("SELECT COUNT(*) FROM ") + m.Table + QStringLiteral(" WHERE ") +
                                          m.CodeColumn + QStringLiteral("=:c AND ") + m.RowKey +
                                          QStringLiteral("<>:key"));
            other.Bind("c", code).Bind("key", RowKeyValue(m, rowKey)).Exec();
            if (other.Next() && other.Value(0).toInt() > 0)
                return Duplicate(m);
        }
        // The row as shown before and after, read in the unit of work: the log names what changed.
        TValues before, after;
        if (TResult r = LoadRow(dm, m, rowKey, before); !r)
            return SaveFailed(r.Message);
        TQuery up(dm.ADOCon(), QStringLiteral("UPDATE ") + m.Table + QStringLiteral(" SET ") +
                                   sets.join(QStringLiteral(", ")) + QStringLiteral(" WHERE ") + m.RowKey +
                                   QStringLiteral("=:key"));
        for (const auto &[p, v] : binds)
            up.Bind(p, v);
        up.Bind("key", RowKeyValue(m, rowKey)).Exec();
        // No row updated means another user deleted it after it was opened.
        if (up.NumRowsAffected() == 0)
            return SaveFailed(RowGone);
        if (TResult r = LoadRow(dm, m, rowKey, after); !r)
            return SaveFailed(r.Message);
        dm.WriteLog(TOpLog::Edit, m.Table, out.RowKey,
                    TOpLog::Join({LogText(m, after.value(m.CodeField).trimmed(), QStringLiteral("修改")),
                                  ChangedFields(m, before, after)}));
        guard.Commit();
    } catch (const TDbError &e) {
        return SaveFailed(e.Text());
    }
    return out;
}

// Columns are selected in the order of Fields, so Value(i) belongs to Fields[i]. values is cleared
// first, so a gone row leaves it empty.
TResult LoadRow(Tdm &dm, const TMember &m, const QString &rowKey, TValues &values) {
    values.clear();
    QStringList cols;
    for (const TInputField &f : m.Fields)
        cols << f.Column;
    try {
        TQuery q(dm.ADOCon(), QStringLiteral("SELECT ") + cols.join(QStringLiteral(", ")) +
                                  QStringLiteral(" FROM ") + m.Table + QStringLiteral(" WHERE ") + m.RowKey +
                                  QStringLiteral("=:k"));
        q.Bind("k", RowKeyValue(m, rowKey)).Exec();
        if (!q.Next())
            return TResult::Fail(RowGone);
        for (int i = 0; i < m.Fields.size(); ++i) {
            const TInputField &f = m.Fields[i];
            const QVariant v = q.Value(i);
            QString text;
            switch (f.Kind) {
            case TFieldKind::Class:
                // A class key of 0 or less shows as empty text, not as a class.
                text = v.toInt() > 0 ? dm.GetZlClassCodeAndName(m.ClassTable, v.toInt()) : QString();
                break;
            case TFieldKind::Money:
            case TFieldKind::Number:
                text = PlainNumber(v);
                break;
            case TFieldKind::Date:
                text = FormatDate(TDialect::ToDateTime(v).date());
                break;
            default:
                text = v.toString().trimmed();
            }
            values.insert(f.Name, text);
        }
    } catch (const TDbError &e) {
        return TResult::Fail(e.Text());
    }
    return TResult::Success();
}

// Used before the delete question. A row that is already gone has no reference key and passes;
// Delete then reports the outcome.
TResult CheckDelete(Tdm &dm, const TMember &m, const QString &rowKey) {
    try {
        const QVariant ref = RefKeyOf(dm, m, rowKey);
        if (ref.isValid() && RowReferenced(dm, m, ref))
            return TResult::Warn(m.InUseText);
    } catch (const TDbError &e) {
        return TResult::Fail(QStringLiteral("错误：") + e.Text());
    }
    return TResult::Success();
}

TResult Delete(Tdm &dm, const TMember &m, const QString &rowKey) {
    try {
        // The question before may have taken a while: a bill saved meanwhile still counts.
        TTransactionGuard guard(dm);
        const QVariant ref = RefKeyOf(dm, m, rowKey);
        if (ref.isValid() && RowReferenced(dm, m, ref))
            return TResult::Warn(m.InUseText);
        TValues row;
        // The result is not checked: the row is read only for the code the log shows.
        LoadRow(dm, m, rowKey, row);
        TQuery del(dm.ADOCon(), QStringLiteral("DELETE FROM ") + m.Table + QStringLiteral(" WHERE ") + m.RowKey +
                                    QStringLiteral("=:k"));
        del.Bind("k", RowKeyValue(m, rowKey)).Exec();
        // Read now: the file's count is the connection's last statement's.
        const bool deleted = del.NumRowsAffected() > 0;
        // The goods' further units and the partner's prices go with their row.
        for (const auto &[table, key, column] : {std::tuple{"ZlSpInfo", "ZlSpUnit", "SpCode"},
                                                 std::tuple{"ZlSpInfo", "ZlCusPrice", "SpCode"},
                                                 std::tuple{"ZlCustom", "ZlCusPrice", "CusCode"}})
            if (m.Table.compare(QLatin1String(table), Qt::CaseInsensitive) == 0)
                TQuery(dm.ADOCon(), QStringLiteral("DELETE FROM %1 WHERE %2=:k").arg(QLatin1String(key), QLatin1String(column)))
                    .Bind("k", rowKey.trimmed())
                    .Exec();
        // The log entry is written only when the DELETE removed a row; the success text is
        // returned either way.
        if (deleted)
            dm.WriteLog(TOpLog::Delete, m.Table, rowKey.trimmed(),
                        LogText(m, row.value(m.CodeField).trimmed(), QStringLiteral("删除")));
        guard.Commit();
    } catch (const TDbError &e) {
        return TResult::Fail(QStringLiteral("删除失败。错误信息：") + e.Text());
    }
    return {true, QStringLiteral("删除成功。"), TMsgKind::Info};
}

QString PlainNumber(const QVariant &value) {
    // A null or blank value shows as empty text; anything else is shown through TDecimal's plain
    // form.
    if (value.isNull() || value.toString().trimmed().isEmpty())
        return {};
    return TDecimal::FromVariant(value).ToPlainText();
}

} // namespace TBaseInfo
