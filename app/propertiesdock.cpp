/*
 * A dock around a text browser that shows HTML built by nodePropertiesHtml or netPropertiesHtml.
 * Clicked links are never followed; they are turned into neighbour indices and sent out as
 * neighbourActivated.
 */
#include "app/propertiesdock.h"

#include "render/propertiestext.h"

#include <QTextBrowser>
#include <QUrl>

namespace marula {

PropertiesDock::PropertiesDock(QWidget *parent)
    : QDockWidget(tr("Properties"), parent)
    , m_browser(new QTextBrowser(this))
{
    setObjectName(QStringLiteral("propertiesDock"));
    // Links select neighbours; they never open anything.
    m_browser->setOpenLinks(false);
    m_browser->setOpenExternalLinks(false);
    connect(m_browser, &QTextBrowser::anchorClicked, this, &PropertiesDock::linkActivated);
    setWidget(m_browser);
    showNothing();
}

void PropertiesDock::showNode(const Connectable &node)
{
    m_browser->setHtml(nodePropertiesHtml(node));
}

void PropertiesDock::showNet(const Net &shown)
{
    // Follows the parent chain up to the top-level net, whose figures are shown along with those
    // of `shown`.
    const Net *top = &shown;
    while (top->parent)
        top = top->parent;
    m_browser->setHtml(netPropertiesHtml(*top, &shown));
}

void PropertiesDock::showNothing()
{
    m_browser->setHtml(tr("<p><i>No net is open.</i></p>"));
}

QString PropertiesDock::plainText() const
{
    return m_browser->toPlainText();
}

void PropertiesDock::linkActivated(const QUrl &link)
{
    // A negative index means the link names no neighbour, so it is ignored.
    const int index = neighbourIndex(link.toString());
    if (index >= 0)
        emit neighbourActivated(index);
}

} // namespace marula
