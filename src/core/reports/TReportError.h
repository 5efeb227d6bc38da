#pragma once

#include <QString>
#include <stdexcept>

// A template that cannot be read, parsed or filled; the text names the fault and, where there is
// one, the line of the template.
class TReportError : public std::runtime_error {
public:
    explicit TReportError(const QString &text) : std::runtime_error(text.toStdString()), FText(text) {}
    const QString &Text() const { return FText; }
    // A fault at that line of the template (0: none known).
    [[noreturn]] static void AtLine(int line, const QString &text);

private:
    QString FText;
};
