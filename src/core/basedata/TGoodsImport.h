#pragma once

#include "../datastore/TResult.h"
#include "../listing/TSheetWriter.h"
#include "TWorkbook.h"

#include <QHash>
#include <QList>
#include <QString>

class Tdm;

// 商品资料导入: goods created in bulk from a spreadsheet, all or nothing.
namespace TGoodsImport {

// What a mapping box feeds.
enum class TKind {
    Key,    // code and name: required, trimmed, whole numbers without decimals
    Text,   // kept as the cell has it
    Number, // an exact decimal; empty or unmapped is 0
    Note,   // trimmed; left unset when unmapped or empty
    Class,  // one goods class for every row, from the class list
    State,  // one state for every row, from the fixed list
    Unit,   // a second unit of the goods (ZlSpUnit), optional
    Rate,   // how many base units the second unit holds: a number above 0 where a unit is given
};

// The mapping boxes of the dialog, in tab order.
struct TField {
    QString Label;  // "商品编码"
    QString Box;    // "cbbSpCode"
    QString Column; // "SpCode"
    TKind Kind;
};
const QList<TField> &Fields();
const TField *FieldOfColumn(const QString &column);

// The user's choices: goods column -> the chosen box text (a sheet column name; the class
// reference text "3)五金" for ClassID; "启用"/"停用" for SpState). Blank means not chosen.
using TMapping = QHash<QString, QString>;

QStringList States();
// The class box's items: one "MainID)ClassName" per goods class, in the table's order. Throws TDbError.
QStringList ClassItems(Tdm &dm);
QString HelpText();
QString BusyText();
QString WorkbookFilter();
QString TemplatePath(const QString &appPath);
// The template shipped in the program folder: the titles of the mapping boxes, one example row.
TSheet TemplateSheet();

// The sheet columns that name a goods field by its title ("商品编码", "规格型号", "进价", "售价",
// the goods table's own column names …; spaces and letter case ignored): goods column -> sheet
// column, each sheet column given to one field at most. The class and the state are never matched.
TMapping AutoMapping(const QStringList &sheetColumns);

// The checks of the mapping, in order; on failure Box names the box to drop down.
struct TCheck {
    TResult Result;
    QString Box;
};
TCheck CheckMapping(const TMapping &mapping);

// Imports every record of the sheet in one transaction. Stops, with nothing written, at the
// first record without code or name (a warning), a cell that is not a number where one is
// mapped, a text longer than its column, a code that exists already (letter case ignored) or
// occurs twice in the sheet (errors naming the sheet's row). Wholly empty rows after the last
// record are skipped. progress may cancel; imported receives the number of goods written.
TResult Import(Tdm &dm, const TSheetTable &sheet, const TMapping &mapping, const TWorkbook::TProgress &progress = {},
               int *imported = nullptr);

} // namespace TGoodsImport
