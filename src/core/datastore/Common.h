#pragma once

#include "TDecimal.h"
#include "TResult.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

// Small stateless helpers every form uses: key-and-name texts of the pick lists, dates, amounts
// in words, number formats and the program's version.

// ---- Key-and-name texts ("12)主仓库", "3)工商银行)6222") ----

// The key before the first ")" as a number; -1 when the text has no ")".
// Blanks around the key are ignored.
// Throws std::invalid_argument when the key is not a whole number (empty, letters, out of range).
int GetPairID(const QString &text);
// The text between the first and the second ")"; empty when either is missing.
QString GetPairMiddle(const QString &text);
// Everything after the second ")"; empty when the first or the second is missing.
QString GetPairLast(const QString &text);
// The text before / after the first delimiter; empty when the delimiter does not occur
// (an empty delimiter never occurs).
QString TextBefore(const QString &text, const QString &delimiter);
QString TextAfter(const QString &text, const QString &delimiter);

// ---- Dates ----

// True when the trimmed text is a real calendar date written exactly "yyyy-MM-dd".
bool IsDateText(const QString &text);
// The last day of the date's month; an invalid date stays invalid.
QDate MonthLastDay(const QDate &date);
// "yyyy-MM-dd" / "yyyy-MM-dd hh:mm:ss" whatever the machine's regional settings; empty when invalid.
QString FormatDate(const QDate &date);
QString FormatDateTime(const QDateTime &dateTime);
// Reads exactly "yyyy-MM-dd" (blanks around it ignored); an invalid QDate for anything else.
QDate ParseDate(const QString &text);

// ---- SQL and lists ----

// The upper-cased statement up to its first "WHERE" (so that a list can put its own condition
// after it); the statement unchanged when it has no WHERE.
QString SqlBeforeWhere(const QString &sql);
// The pieces between delimiters. Every piece followed by a delimiter is upper-cased and dropped
// when empty; the last piece is kept exactly as it is, even when empty.
QStringList SplitToList(const QString &text, const QString &delimiter);

// ---- Amounts ----

// The amount in Chinese capital numerals for printed bills, rounded to fen (half to even), every
// digit written with its unit, nothing compressed, no "整"; "负" in front of a negative amount.
// 1234.5 -> 壹仟贰佰叁拾肆元伍角零分.
QString SmallToBig(const TDecimal &amount);
// The amount with the decimals of a pattern "0." + N zeros; grouped by "," when thousands is set
// or the pattern itself contains ",".
QString FormatMoneyText(const TDecimal &amount, const QString &pattern, bool thousands = false);
// "￥" and the grouped two-decimal amount: ￥1,234.50, ￥-8.00.
QString CurrencyText(const TDecimal &amount);

// ---- Texts the user types ----

// The longest search text a list takes.
inline constexpr int MaxSearchTextLength = 255;
// A typed text that the database cannot take as it is: a NUL character (it would cut the
// statement on the server) or more than maxLength characters (0: no limit; characters are
// counted as the engines count them, a character outside the basic plane as one). The message
// names the field by its caption (a trailing "：" dropped).
TResult CheckInputText(const QString &caption, const QString &text, int maxLength);
// Characters as both engines count them.
int TextLength(const QString &text);

// ---- Version ----

// Every build carries the marker "WMS-FILE-VERSION:" followed by its version in the executable,
// in place of the version resource other platforms have.

// Files are searched for the marker in pieces of this many bytes.
inline constexpr qsizetype FileVersionChunkSize = 64 * 1024;
// The version after the first marker in the file ("1.0.0.1"): digits and dots up to a NUL or the
// end of the file. A marker text followed by anything else is not a stamp and is passed over.
// Empty when the file cannot be read or carries no stamp.
QString GetFileVersionText(const QString &fileName);
// Major and minor number of that version ("1.0"); empty when the file carries no marker.
QString GetShortVersion(const QString &fileName);
// The version this program was built as, and its major.minor.
QString ProgramFileVersion();
QString ProgramShortVersion();
