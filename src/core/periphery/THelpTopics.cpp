/*
 * Maps a window to the page of the manual, with its anchor, that describes it. A table of sections
 * lists, for each page, the lower-case menu entries and dialog names it covers. That table is
 * flattened once into a hash from name to page, and both lookups read the hash. PageOfEntry tries
 * the hash, then a shared reports page for entries shaped like report entries, then the index.
 * PageOfWindow tries a bill window's register through the bill type table, then the window's own
 * name, then the entry it was opened from.
 */
#include "THelpTopics.h"

#include "../catalogue/TBillTypes.h"

#include <QHash>

namespace THelpTopics {

namespace {

// Menu entries (in lower case) and dialog names by the section of the manual that explains them.
const QHash<QString, QString> &Topics() {
    // Built on the first call only: a function-local static is initialised once, even across
    // threads, and every later call returns the same hash.
    static const QHash<QString, QString> topics = [] {
        // Every name here must be lower case, because each lookup lowers its key first. A name
        // listed under two sections keeps the page of the later one, since QHash::insert replaces.
        const QList<QPair<const char *, QStringList>> sections = {
            {"start.html#main", {"frmui", "mmclose"}},
            {"backup.html#settings", {"mmsysset", "tfrmsysset"}},
            {"backup.html#operators",
             {"mmoperman", "mmmodwen", "mmmodpas", "tfrmmodpwd", "frmmodwenti", "tfrmusermanager",
              "tfrmedituser"}},
            {"backup.html#backup", {"mmbackup"}},
            {"backup.html#oplog", {"mmoplog"}},
            {"owner.html#gross", {"mmmlreport", "mmmlsp", "mmmlkh", "mmmlman", "mmmlmonth"}},
            {"owner.html#stockvalue", {"mmstockmoneyck", "mmstockmoneyclass"}},
            {"owner.html#aging", {"mmagereport", "mmageys", "mmageysbill", "mmageyf", "mmageyfbill"}},
            {"owner.html#statement", {"mmdzys", "mmdzyf"}},
            {"owner.html#reorder", {"mmreorder"}},
            {"backup.html#restore", {"mmrest"}},
            {"backup.html#compact", {"mmrebuilddata"}},
            {"backup.html#clean", {"mmclean", "tfrmcleandata"}},
            {"backup.html#accounts", {"tfrmselectdb", "tfrmadddb"}},
            {"network.html#client", {"mmnetconn", "tfrmnetconfig", "n3", "n4"}},
            {"basedata.html#class", {"mmempclass", "mmcustomclass", "mmspclass"}},
            {"basedata.html#employee", {"mmemp"}},
            {"basedata.html#partner", {"mmcustom"}},
            {"basedata.html#goods", {"mmspinfo", "mmpinpai", "mmkg", "mmcolor"}},
            {"basedata.html#import", {"tfrmexceltosp"}},
            {"basedata.html#warehouse", {"mmckinfo"}},
            {"money.html#fee", {"mmfeeclass"}},
            {"money.html#bank", {"mmbank"}},
            {"money.html#balance", {"mmbankview"}},
            {"money.html#detail", {"mmbankdetail"}},
            {"money.html#bills",
             {"mmsrdj", "mmzcdj", "mmsxsk", "mmckfk", "mmyscount", "mmyfcount", "mmsxskdetail",
              "mmsrdjdetail", "mmzcdjdetail"}},
            {"purchase.html#ckjh", {"mmckjh"}},
            {"purchase.html#ckth", {"mmckth"}},
            {"sales.html#sxch", {"mmsxch"}},
            {"sales.html#sxth", {"mmsxth"}},
            {"warehouse.html#requisition", {"mmlrch", "mmscrk", "mmlrrk"}},
            {"warehouse.html#lending", {"mmjhck", "mmjrhc", "mmjhrk", "mmjcrk"}},
            {"warehouse.html#other", {"mmckdj", "mmrkdj", "mmsprkdetail", "mmspckdetail"}},
            {"warehouse.html#transfer", {"mmckdb"}},
            {"warehouse.html#stocktaking", {"mmkcpd", "mmkcpddetail"}},
            {"stock.html#view", {"mmviewstock"}},
            {"stock.html#warning", {"mmstockwarning", "tfrmshowstockwarning"}},
            {"stock.html#movement", {"mminoutdetail"}},
            {"printing.html#print", {"tfrmreport"}},
            {"printing.html#design", {"tfrmreportdesigner"}},
        };
        QHash<QString, QString> t;
        for (const auto &[page, names] : sections)
            for (const QString &n : names)
                t.insert(n, QString::fromLatin1(page));
        return t;
    }();
    return topics;
}

} // namespace

// Lower-casing makes "mmCKJH" and "mmckjh" one key, so "purchase.html#ckjh" is found either way.
QString PageOfEntry(const QString &entry) {
    const QString key = entry.toLower();
    // An exact hit wins over the suffix rule below. So "mmbankdetail" stays on "money.html#detail"
    // and "mmmlreport" on "owner.html#gross", though they end in "detail" and "report".
    if (const auto it = Topics().constFind(key); it != Topics().constEnd())
        return *it;
    // The report centre's entries and the pages of its reports share one page.
    if (key.startsWith(QLatin1String("mm")) &&
        (key.endsWith(QLatin1String("sum")) || key.endsWith(QLatin1String("detail")) ||
         key.endsWith(QLatin1String("report"))))
        return QStringLiteral("reports.html#list");
    // Any other entry, the empty one included, lands on the index.
    return Index;
}

QString PageOfWindow(const QString &objectName, const QString &entry) {
    // For "TfrmCKJHBill", mid(4, size - 8) drops the four letters of "Tfrm" and the four of "Bill"
    // and leaves "CKJH". The page is then that of the bill type's ModuleName, looked up as an
    // entry.
    if (objectName.startsWith(QLatin1String("Tfrm")) && objectName.endsWith(QLatin1String("Bill"))) {
        // If the middle names no bill type, the window falls through to the lookup by its own
        // name.
        if (const TBillTypeInfo *type = FindBillType(objectName.mid(4, objectName.size() - 8)))
            return PageOfEntry(type->ModuleName);
    }
    // The object name is lowered as it stands, prefix included, so it must match a table name
    // exactly, such as "tfrmsysset".
    if (const auto it = Topics().constFind(objectName.toLower()); it != Topics().constEnd())
        return *it;
    // Without an entry the index is returned directly; PageOfEntry of an empty entry would give
    // the same.
    return entry.isEmpty() ? Index : PageOfEntry(entry);
}

} // namespace THelpTopics
