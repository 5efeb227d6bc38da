#include "TReportPrinter.h"

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QFileInfo>
#include "shell/TfrmBase.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPrinter>
#include <QTextDocument>

namespace {

QPageSize PageSizeOf(const TPageSetup &page) {
    const QSizeF mm = page.SizeMm;
    if (mm == QSizeF(210, 297))
        return QPageSize(QPageSize::A4);
    if (mm == QSizeF(148, 210))
        return QPageSize(QPageSize::A5);
    if (mm == QSizeF(297, 420))
        return QPageSize(QPageSize::A3);
    // A continuous form of 241 x 140 mm is wider than high as it is fed; Qt keeps a custom size
    // as given, so the orientation alone decides the turn.
    return QPageSize(mm, QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
}

QString FooterText(const QString &footer, int page, int pages) {
    QString s = footer;
    s.replace(QStringLiteral("[Page]"), QString::number(page), Qt::CaseInsensitive);
    s.replace(QStringLiteral("[Pages]"), QString::number(pages), Qt::CaseInsensitive);
    return s;
}

} // namespace

QFont ReportFont() {
    QFont f = QGuiApplication::font();
    if (!ChineseFontFamilies().contains(f.family()))
        if (const QString family = InstalledChineseFont(); !family.isEmpty())
            f = QFont(family);
    f.setPointSizeF(10);
    return f;
}

QPageLayout ReportPageLayout(const TPageSetup &page) {
    return QPageLayout(PageSizeOf(page), page.Landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       page.MarginsMm, QPageLayout::Millimeter);
}

void PrintReport(const QString &html, const TPageSetup &page, QPrinter *printer) {
    const QPageLayout layout = ReportPageLayout(page);
    if (!printer->setPageLayout(layout)) {
        // A printer whose least margins are wider than the template's keeps its own margins.
        printer->setPageSize(layout.pageSize());
        printer->setPageOrientation(layout.orientation());
        printer->setPageMargins(layout.margins(), QPageLayout::Millimeter);
    }

    QPainter painter;
    if (!painter.begin(printer))
        throw TReportError(QStringLiteral("无法启动打印机“%1”。")
                               .arg(printer->outputFileName().isEmpty() ? printer->printerName()
                                                                        : printer->outputFileName()));

    const QFont font = ReportFont();
    QTextDocument doc;
    doc.setDefaultFont(font);
    doc.setDocumentMargin(0);
    doc.documentLayout()->setPaintDevice(printer);
    doc.setHtml(html);

    // The paintable rect inside the margins, in the printer's pixels; the painter's origin is its
    // top left corner.
    const QRect body = printer->pageLayout().paintRectPixels(printer->resolution());
    QFont footerFont = font;
    footerFont.setPointSizeF(9);
    const qreal footerHeight = page.Footer.isEmpty() ? 0 : QFontMetricsF(footerFont, printer).height() * 1.8;
    const QSizeF pageSize(body.width(), body.height() - footerHeight);
    doc.setPageSize(pageSize);

    const int pages = doc.pageCount();
    for (int p = 0; p < pages; ++p) {
        if (p > 0)
            printer->newPage();
        painter.save();
        painter.translate(0, -p * pageSize.height());
        doc.drawContents(&painter, QRectF(QPointF(0, p * pageSize.height()), pageSize));
        painter.restore();
        if (footerHeight > 0) {
            painter.setFont(footerFont);
            painter.setPen(Qt::black);
            painter.drawText(QRectF(0, pageSize.height(), pageSize.width(), footerHeight),
                             Qt::AlignHCenter | Qt::AlignBottom, FooterText(page.Footer, p + 1, pages));
        }
    }
    painter.end();
}

bool WriteReportPdf(const QString &html, const TPageSetup &page, const QString &pdfPath, QString *error) {
    // Written beside the target and put in its place only when complete: a failure leaves an
    // existing file as it was.
    const QString part = pdfPath + QStringLiteral(".part");
    const auto fail = [&](const QString &reason) {
        QFile::remove(part);
        if (error)
            *error = reason;
        return false;
    };
    {
        // The reason of the system (a missing folder, no permission) rather than the printer's
        // silent refusal.
        QFile probe(part);
        if (!probe.open(QIODevice::WriteOnly))
            return fail(QStringLiteral("无法写入文件“%1”：%2").arg(pdfPath, probe.errorString()));
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(part);
    printer.setCreator(QGuiApplication::applicationName());
    printer.setDocName(QFileInfo(pdfPath).completeBaseName());
    try {
        PrintReport(html, page, &printer);
    } catch (const TReportError &e) {
        return fail(e.Text());
    }
    if (QFileInfo(part).size() == 0 || (QFile::exists(pdfPath) && !QFile::remove(pdfPath)) ||
        !QFile::rename(part, pdfPath))
        return fail(QStringLiteral("无法写入文件“%1”。").arg(pdfPath));
    return true;
}
