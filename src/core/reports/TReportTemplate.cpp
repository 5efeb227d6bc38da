/*
 * Loads a template from text or from a UTF-8 file and parses it once into shared, immutable data.
 * Render then hands the parsed nodes and the input to TReportFiller.
 */
#include "TReportTemplate.h"

#include "TReportFiller.h"
#include "TReportNode.h"
#include "TReportParser.h"

#include <QFile>

struct TReportTemplate::TData {
    QString Source;
    TPageSetup Page;
    QList<TReportNode> Nodes;
};

TReportTemplate TReportTemplate::FromText(const QString &text) {
    auto data = std::make_shared<TData>();
    data->Source = text;
    // Source keeps a leading byte-order mark; only the copy that is parsed drops it, as Parse
    // expects.
    QString body = text;
    if (body.startsWith(QChar(0xFEFF)))
        body.remove(0, 1);
    data->Nodes = TReportParser::Parse(body, data->Page);
    TReportTemplate t;
    t.FData = std::move(data);
    return t;
}

TReportTemplate TReportTemplate::FromFile(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw TReportError(QStringLiteral("无法读取报表模板文件 %1：%2").arg(path, f.errorString()));
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError)
        throw TReportError(QStringLiteral("无法读取报表模板文件 %1：%2").arg(path, f.errorString()));
    try {
        return FromText(QString::fromUtf8(bytes));
    } catch (const TReportError &e) {
        throw TReportError(path + QStringLiteral("\n") + e.Text());
    }
}

const TPageSetup &TReportTemplate::Page() const {
    // A default-constructed template has no data; this static default lets Page still return a
    // reference that stays valid.
    static const TPageSetup none;
    return FData ? FData->Page : none;
}

QString TReportTemplate::Source() const {
    return FData ? FData->Source : QString();
}

QString TReportTemplate::Render(const TReportInput &input) const {
    QString out;
    if (!FData)
        return out;
    out.reserve(FData->Source.size() * 2);
    TReportFiller::Fill(FData->Nodes, input, out);
    return out;
}
