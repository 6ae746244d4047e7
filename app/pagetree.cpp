// The page tree needs QtWidgets, which the model does not link; so this
// member of Net is defined with the widgets.
#include "model/net.h"

#include "model/page.h"

#include <QTreeWidgetItem>
#include <QVariant>

#include <utility>
#include <vector>

void Net::fillTree(QTreeWidgetItem *item) const
{
    // Pages nest as deep as the file says: the levels still to fill wait on
    // a list, not on the call stack. Each net's pages are added in one go,
    // so every item's children keep the file's order.
    std::vector<std::pair<const Net *, QTreeWidgetItem *>> pending{ { this, item } };
    while (!pending.empty()) {
        const auto [net, parent] = pending.back();
        pending.pop_back();
        for (const Page *page : net->pages) {
            if (!page->subNet)
                continue;
            auto *child = new QTreeWidgetItem(parent);
            child->setText(0, page->treeName());
            child->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void *>(page->subNet.get())));
            pending.emplace_back(page->subNet.get(), child);
        }
    }
}
