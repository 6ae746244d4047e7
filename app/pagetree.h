#pragma once

class Net;
class QTreeWidgetItem;

// Adds the page hierarchy below `net` to `item`: one child per page with a
// sub-net, in the file's order, each holding its sub-net as a pointer in
// Qt::UserRole and the pages below it as its own children.
void fillPageTree(const Net &net, QTreeWidgetItem *item);
