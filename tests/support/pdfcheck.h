#pragma once

#include <QImage>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

// A printed PDF read back with poppler's tools, as another program would see it.
namespace PdfCheck {

struct Word
{
    int page;   // from 0
    QRectF box; // in points from the page's top-left corner
    QString text;
};

int pageCount(const QString &path);
QSizeF pageSize(const QString &path); // of the first page, in points
// The text of every page, line by line as drawn (pdftotext -raw); one entry per page.
QList<QStringList> pageLines(const QString &path);
// Every line of every page, in order.
QStringList allLines(const QString &path);
QList<Word> words(const QString &path);
// Page `page` (from 0) as an image at `dpi` dots per inch.
QImage render(const QString &path, int page, int dpi);

} // namespace PdfCheck
