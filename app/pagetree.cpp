// The page tree needs QtWidgets, which the model does not link; so this
// member of Net is defined with the widgets.
#include "model/net.h"

#include "model/page.h"

#include <QTreeWidgetItem>
#include <QVariant>

void Net::fillTree(QTreeWidgetItem *item) const
{
    for (const Page *page : pages) {
        if (!page->subNet)
            continue;
        auto *child = new QTreeWidgetItem(item);
        child->setText(0, page->treeName());
        child->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void *>(page->subNet.get())));
        page->subNet->fillTree(child);
    }
}
