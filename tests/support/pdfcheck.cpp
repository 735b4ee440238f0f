/*
 * Runs poppler's command-line programs on a PDF and turns what they print or write into Qt values
 * for a test to compare. Each query starts a process of its own through run(), so nothing is kept
 * between calls. A failed run gives empty output, which the callers turn into 0, an empty size or
 * list, or a null image.
 */
#include "pdfcheck.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>

namespace PdfCheck {

namespace {

QByteArray run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    // A program that cannot be started, takes over a minute, crashes or exits non-zero ends here;
    // the warning also fails a test that has called failOnQtWarnings().
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        qWarning("%s failed: %s", qPrintable(program), process.readAllStandardError().constData());
        return {};
    }
    return process.readAllStandardOutput();
}

QString info(const QString &path, const char *field)
{
    const QString text = QString::fromUtf8(run(QStringLiteral("pdfinfo"), {path}));
    // Multiline mode lets ^ and $ match at each line of the output, so the capture stops at the
    // end of the field's own line.
    const QRegularExpression re(QStringLiteral("^%1:\\s*(.*)$").arg(QLatin1String(field)),
                                QRegularExpression::MultilineOption);
    return re.match(text).captured(1).trimmed();
}

} // namespace

int pageCount(const QString &path)
{
    return info(path, "Pages").toInt();
}

QSizeF pageSize(const QString &path)
{
    // "595 x 842 pts (A4)" splits into "595", "x", "842" and so on: width is part 0, height part
    // 2.
    const QStringList parts = info(path, "Page size").split(u' ');
    return parts.size() >= 3 ? QSizeF(parts[0].toDouble(), parts[2].toDouble()) : QSizeF();
}

QList<QStringList> pageLines(const QString &path)
{
    const QString text = QString::fromUtf8(
        run(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), path, QStringLiteral("-")}));
    // "a\n\f\f" gives "a\n", "" and "": only the last goes, so a blank second page still counts.
    QStringList pages = text.split(u'\f');
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast(); // after the last page's form feed
    QList<QStringList> result;
    for (const QString &page : pages) {
        QStringList lines = page.split(u'\n');
        while (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        result.append(lines);
    }
    return result;
}

QStringList allLines(const QString &path)
{
    QStringList lines;
    for (const QStringList &page : pageLines(path))
        lines += page;
    return lines;
}

QList<Word> words(const QString &path)
{
    QXmlStreamReader xml(
        run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path, QStringLiteral("-")}));
    QList<Word> words;
    int page = -1;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("page")) {
            ++page;
        } else if (xml.name() == QLatin1String("word")) {
            // Taken before readElementText(), which moves the reader on to the end tag.
            const auto a = xml.attributes();
            const auto at = [&a](const char *name) { return a.value(QLatin1String(name)).toDouble(); };
            const QRectF box(QPointF(at("xMin"), at("yMin")), QPointF(at("xMax"), at("yMax")));
            words.append({page, box, xml.readElementText()});
        }
    }
    return words;
}

QImage render(const QString &path, int page, int dpi)
{
    QTemporaryDir dir;
    const QString stem = dir.filePath(QStringLiteral("page"));
    // pdftoppm counts pages from 1; -singlefile keeps the page number out of the file name.
    run(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QString::number(dpi),
                                     QStringLiteral("-f"), QString::number(page + 1), QStringLiteral("-l"),
                                     QString::number(page + 1), QStringLiteral("-singlefile"), path, stem});
    return QImage(stem + QStringLiteral(".png"));
}

} // namespace PdfCheck
