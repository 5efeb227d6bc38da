#pragma once

#include "TPageSetup.h"
#include "TReportNode.h"

#include <QList>
#include <QString>

// The template is read in three steps. The text is cut into HTML tags and runs of text (comments
// are dropped; an expression in square brackets is taken whole, so a "<" inside it never starts a
// tag). The tags marked with data-band are matched with their end tags into bands. Every tag and
// run of text is then split into literal pieces and parsed expressions. Everything that can be
// checked without data is checked here, so a broken template fails when it is loaded; fields and
// variables are looked up when the report is filled.
namespace TReportParser {

// The nodes of a template's text (without a byte-order mark); its page setup and footer go into
// page. Throws TReportError.
QList<TReportNode> Parse(const QString &text, TPageSetup &page);

} // namespace TReportParser
