/*
 * Supplies the two places a job can go, a PDF file and a system printer, behind the same open,
 * draw, finish sequence. Each keeps a flag for a discarded job, which finish() reads so that a
 * cancelled print is not reported as a failure.
 */
#include "printtarget.h"

#include <QLocale>
#include <QPdfWriter>
#include <QPrinterInfo>

namespace {
constexpr int pdfResolution = 1200;
}

QPageSize PdfFileTarget::defaultPageSize()
{
    // Only the US system selects Letter; locales with the UK imperial system get A4.
    return QPageSize(QLocale().measurementSystem() == QLocale::ImperialUSSystem ? QPageSize::Letter
                                                                                : QPageSize::A4);
}

PdfFileTarget::PdfFileTarget(const QString &path, const QString &title, const QPageSize &pageSize)
    : m_file(path), m_title(title), m_pageSize(pageSize)
{}

// Defined here because destroying the unique_ptr needs the full QPdfWriter type, which the header
// only declares.
PdfFileTarget::~PdfFileTarget() = default;

bool PdfFileTarget::open()
{
    if (!m_file.open(QIODevice::WriteOnly)) {
        m_error = QStringLiteral("Cannot write %1: %2").arg(m_file.fileName(), m_file.errorString());
        return false;
    }
    // The writer exists only after a successful open, so device() must not be called before that.
    m_writer = std::make_unique<QPdfWriter>(&m_file);
    m_writer->setTitle(m_title);
    m_writer->setCreator(QStringLiteral("Ponteva"));
    m_writer->setResolution(pdfResolution);
    // A PDF page has no strip the printer cannot reach: the printable area is the whole sheet.
    m_writer->setPageLayout(QPageLayout(m_pageSize, QPageLayout::Portrait, QMarginsF()));
    return true;
}

QPagedPaintDevice &PdfFileTarget::device()
{
    return *m_writer;
}

bool PdfFileTarget::finish()
{
    if (m_discard) {
        // Drops the file written aside, leaving any existing file at the path untouched.
        m_file.cancelWriting();
        return true;
    }
    if (!m_file.commit()) {
        m_error = QStringLiteral("Cannot write %1: %2").arg(m_file.fileName(), m_file.errorString());
        return false;
    }
    return true;
}

PrinterTarget::PrinterTarget(const QPrinterInfo &printer, const QString &title)
    : m_printer(printer, QPrinter::HighResolution)
{
    m_printer.setDocName(title);
    m_printer.setCreator(QStringLiteral("Ponteva"));
}

bool PrinterTarget::open()
{
    if (!m_printer.isValid()) {
        m_error = QStringLiteral("The printer %1 is not available").arg(m_printer.printerName());
        return false;
    }
    return true;
}

void PrinterTarget::discard()
{
    // Set so that finish() does not take the state left by the abort for a printer error.
    m_discarded = true;
    m_printer.abort();
}

bool PrinterTarget::finish()
{
    if (!m_discarded && m_printer.printerState() == QPrinter::Error) {
        m_error = QStringLiteral("The printer %1 reported an error").arg(m_printer.printerName());
        return false;
    }
    return true;
}
