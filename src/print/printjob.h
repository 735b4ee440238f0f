#pragma once

#include <QString>

#include <functional>

class PageSource;
class PrintTarget;

// Told after each page how many are done of how many; returns false to stop the job there.
using PrintProgress = std::function<bool(int pagesDone, int pageCount)>;

struct PrintResult
{
    enum Outcome { Printed, Cancelled, Failed };

    Outcome outcome = Failed;
    int pages = 0; // pages drawn
    QString error; // why it failed
    QString destination; // for the log: "the printer NAME" or the PDF file's path
};

// Draws every page of the source on the target, one after the other, and hands the document over. A stop
// asked for by the progress discards the pages drawn: nothing reaches the printer or the file.
PrintResult printPages(PrintTarget &target, PageSource &source, const PrintProgress &progress = {});
