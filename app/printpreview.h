#pragma once

#include "model/net.h"
#include "render/drawprops.h"

#include <QObject>

class QPrinter;
class QPrintPreviewDialog;
class QWidget;

namespace marula {

// How a page is fitted to paper: whole on one sheet, or across the
// sheet's width, continued on as many sheets as its height needs.
enum class PrintFit { Page, Width };

// Draws `net` on `printer` as `fit` says and returns the number of sheets.
int printNet(QPrinter *printer, Net *net, const DrawProps &props, PrintFit fit);

// The print preview of the page shown: the dialog's own tool bar turns the
// sheet and zooms the preview; two more buttons fit the drawing to the
// sheet or to its width. Printing from it prints what it shows.
class PrintPreview : public QObject
{
    Q_OBJECT

public:
    PrintPreview(Net *net, const DrawProps &props, QPrinter *printer, QWidget *parent);
    ~PrintPreview() override;

    QPrintPreviewDialog *dialog() const { return m_dialog; }
    PrintFit fit() const { return m_fit; }
    void setFit(PrintFit fit);
    // The sheets the last preview drew.
    int sheets() const { return m_sheets; }

private:
    void paint(QPrinter *printer);

    Net *m_net;
    DrawProps m_props;
    QPrintPreviewDialog *m_dialog;
    PrintFit m_fit = PrintFit::Page;
    int m_sheets = 0;
};

} // namespace marula
