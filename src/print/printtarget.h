#pragma once

#include <QPageSize>
#include <QPrinter>
#include <QSaveFile>
#include <QString>

#include <memory>

class QPagedPaintDevice;
class QPdfWriter;
class QPrinterInfo;

// Where printed pages go. A job opens the target, paints on its device, and then either finishes it (the
// job goes to the printer, the file is saved) or discards what was drawn (cancelled).
class PrintTarget
{
public:
    virtual ~PrintTarget() = default;

    // Readies the device; false, with errorString(), when it cannot take pages.
    virtual bool open() = 0;
    virtual QPagedPaintDevice &device() = 0;
    // While the painter is still active: nothing drawn so far is to be printed or kept.
    virtual void discard() = 0;
    // Once the painter has ended: hands the document over; false, with errorString(), when that fails.
    virtual bool finish() = 0;

    QString errorString() const { return m_error; }

protected:
    QString m_error;
};

// A PDF file. It is written aside and takes the file's place only once complete, so a cancelled or
// failed print leaves a file of that name as it was.
class PdfFileTarget : public PrintTarget
{
public:
    // A4, or Letter where the locale measures in US units.
    static QPageSize defaultPageSize();

    PdfFileTarget(const QString &path, const QString &title, const QPageSize &pageSize = defaultPageSize());
    ~PdfFileTarget() override;

    bool open() override;
    QPagedPaintDevice &device() override;
    void discard() override { m_discard = true; }
    bool finish() override;

private:
    QSaveFile m_file;
    QString m_title;
    QPageSize m_pageSize;
    std::unique_ptr<QPdfWriter> m_writer;
    bool m_discard = false;
};

// A printer of the system, at its own resolution, page size and printable area.
class PrinterTarget : public PrintTarget
{
public:
    PrinterTarget(const QPrinterInfo &printer, const QString &title);

    bool open() override;
    QPagedPaintDevice &device() override { return m_printer; }
    void discard() override;
    bool finish() override;

private:
    QPrinter m_printer;
    bool m_discarded = false;
};
