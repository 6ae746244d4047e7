/*
 * printNet draws a net on a printer in one of two ways: scaled whole onto one sheet, or as
 * successive bands of an SVG rendering that spans the sheet's width. PrintPreview owns a
 * QPrintPreviewDialog and adds two exclusive fit actions to its tool bar. On each paintRequested
 * it calls printNet with the chosen fit and keeps the returned sheet count. Changing the fit
 * checks the matching action and asks the preview to repaint.
 */
#include "app/printpreview.h"

#include "export/export.h"

#include <QAction>
#include <QActionGroup>
#include <QPainter>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QToolBar>

#include <cmath>

namespace marula {

int printNet(QPrinter *printer, Net *net, const DrawProps &props, PrintFit fit)
{
    if (!net)
        return 0;
    // Working on a copy leaves the caller's props unchanged.
    DrawProps scaled = props;
    scaled.prepareForVectorOutput();
    const QSize size = net->pageSize(scaled);
    const double sheetWidth = printer->width();
    const double sheetHeight = printer->height();
    // An empty page or a sheet without size prints nothing and reports 0 sheets.
    if (size.isEmpty() || sheetWidth <= 0 || sheetHeight <= 0)
        return 0;
    const double widthFactor = sheetWidth / size.width();
    const double drawnHeight = size.height() * widthFactor;
    // The width fit falls back to one sheet when the drawing, scaled to the width, also fits the
    // height. A 1000x1400 sheet and a 500x600 page give a factor of 2 and a drawn height of 1200,
    // which is within 1400.
    if (fit == PrintFit::Page || drawnHeight <= sheetHeight) {
        scaled.fitToPage(size, sheetWidth, sheetHeight);
        net->draw(printer, scaled, true);
        return 1;
    }
    // Across the width: the drawing is written once as SVG, and each sheet
    // shows the next band of it, still as vectors.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("print.svg"));
    if (!folder.isValid() || !Export::writeSVG(net, &props, path))
        return 0;
    QSvgRenderer drawing(path);
    const QRectF whole = drawing.viewBoxF();
    if (!drawing.isValid() || whole.isEmpty())
        return 0;
    // A band is the part of the SVG that fills one sheet once it is scaled to the sheet's width. A
    // view box 500 wide on a 1000x1400 sheet gives bands 700 high, so a height of 1500 needs
    // ceil(1500/700) = 3 sheets.
    const double bandHeight = whole.width() * sheetHeight / sheetWidth;
    const int sheets = int(std::ceil(whole.height() / bandHeight));
    QPainter painter;
    if (!painter.begin(printer))
        return 0;
    for (int sheet = 0; sheet < sheets; ++sheet) {
        // A new page starts only between sheets, so no blank sheet comes first.
        if (sheet > 0)
            printer->newPage();
        // Moving the view box shows the next band; the last band may reach past the drawing.
        drawing.setViewBox(QRectF(whole.left(), whole.top() + sheet * bandHeight, whole.width(), bandHeight));
        painter.save();
        painter.setClipRect(QRectF(0, 0, sheetWidth, sheetHeight));
        drawing.render(&painter, QRectF(0, 0, sheetWidth, sheetHeight));
        painter.restore();
    }
    return sheets;
}

PrintPreview::PrintPreview(Net *net, const DrawProps &props, QPrinter *printer, QWidget *parent)
    : QObject(parent)
    , m_net(net)
    , m_props(props)
    , m_dialog(new QPrintPreviewDialog(printer, parent))
{
    m_dialog->setObjectName(QStringLiteral("printPreviewDialog"));
    m_dialog->setWindowTitle(tr("Print Preview"));
    connect(m_dialog, &QPrintPreviewDialog::paintRequested, this, &PrintPreview::paint);

    // The dialog's tool bar already turns the sheet; the fit joins it.
    if (QToolBar *bar = m_dialog->findChild<QToolBar *>()) {
        bar->addSeparator();
        auto *group = new QActionGroup(this);
        QAction *page = bar->addAction(tr("Fit to sheet"));
        page->setObjectName(QStringLiteral("fitToSheetAction"));
        page->setToolTip(tr("The whole drawing on one sheet"));
        QAction *width = bar->addAction(tr("Fit to width"));
        width->setObjectName(QStringLiteral("fitToWidthAction"));
        width->setToolTip(tr("The drawing across the sheet's width, on as many sheets as its height needs"));
        // The action group makes the two buttons mutually exclusive.
        for (QAction *action : { page, width }) {
            action->setCheckable(true);
            group->addAction(action);
        }
        page->setChecked(true);
        connect(page, &QAction::triggered, this, [this] { setFit(PrintFit::Page); });
        connect(width, &QAction::triggered, this, [this] { setFit(PrintFit::Width); });
    }
}

PrintPreview::~PrintPreview()
{
    delete m_dialog;
}

void PrintPreview::setFit(PrintFit fit)
{
    // An unchanged fit triggers no repaint.
    if (fit == m_fit)
        return;
    m_fit = fit;
    const QString name = fit == PrintFit::Page ? QStringLiteral("fitToSheetAction") : QStringLiteral("fitToWidthAction");
    // Checking the action keeps the tool bar in step when setFit is called from code.
    if (QAction *action = m_dialog->findChild<QAction *>(name))
        action->setChecked(true);
    // updatePreview makes the dialog emit paintRequested again, which reaches paint() with the new
    // fit.
    if (QPrintPreviewWidget *preview = m_dialog->findChild<QPrintPreviewWidget *>())
        preview->updatePreview();
}

void PrintPreview::paint(QPrinter *printer)
{
    m_sheets = printNet(printer, m_net, m_props, m_fit);
}

} // namespace marula
