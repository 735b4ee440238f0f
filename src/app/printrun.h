#pragma once

#include "printjob.h"

#include <QPrinterInfo>
#include <QString>

#include <functional>
#include <memory>

class PageSource;
class PrintTarget;
class Prompts;
class Settings;
class QWidget;

// Sends a document to paper: to the PDF file named on the command line when there is one, else to the
// system's default printer with no dialog first, else to a PDF file the operator picks ("Print to PDF
// file"; cancelling it prints nothing). While the pages are drawn a dialog shows how many are done and
// offers Cancel; a failure is told to the operator.
class PrintRun
{
public:
    PrintRun(Settings &settings, Prompts &prompts);

    // Every print goes to this PDF file, replacing it; empty: to the printer.
    void setPdfFile(const QString &path) { m_pdfFile = path; }
    // How the default printer is found; a null printer info stands for a system without printers.
    void setPrinterLookup(std::function<QPrinterInfo()> lookup) { m_printerLookup = std::move(lookup); }

    // Prints the pages under the document title; nothing when a print is already running.
    PrintResult print(QWidget *parent, const QString &title, PageSource &pages);
    bool printing() const { return m_printing; }

private:
    // Also names the target in m_destination.
    std::unique_ptr<PrintTarget> chooseTarget(QWidget *parent, const QString &title);

    Settings &m_settings;
    Prompts &m_prompts;
    QString m_pdfFile;
    QString m_destination;
    std::function<QPrinterInfo()> m_printerLookup = [] { return QPrinterInfo::defaultPrinter(); };
    bool m_printing = false;
};
