#pragma once

#include <QHash>
#include <QString>
#include <QStringView>

#include <memory>
#include <vector>

namespace marula {

class PnmlAttributes;

// One element of a high-level term given as a tree (a label's structure),
// with the few attributes a term's text needs.
struct TermNode {
    QString name; // lower-cased element name
    QString reference; // "declaration" or "refvariable": the id of what it names
    QString value; // "value" of a constant
    QString start; // bounds of an integer range sort
    QString end;
    QString ownName; // "name" of a declaration
    QString id;
    std::vector<std::unique_ptr<TermNode>> children;
};

// Builds a TermNode tree from the start and end tags of one structure
// element. Terms nested beyond MaxDepth are cut there (shown as "..."),
// so that printing never runs deep however the file nests.
class TermBuilder
{
public:
    static constexpr int MaxDepth = 200;

    void start(QStringView name, const PnmlAttributes &attributes);
    void end();
    // The structure element itself; its children are the term.
    const TermNode &root() const { return m_root; }
    void clear();

private:
    TermNode m_root;
    std::vector<TermNode *> m_open;
    // Elements below MaxDepth are counted, not kept.
    int m_ignoredDepth = 0;
};

// Writes the text a term tree stands for, in the usual concrete syntax of
// high-level nets: "2'x", "(x, y)", "Sort.all", "dot", "a ++ b",
// "x <= y", "not b", declared names for sorts, constants, operators and
// variables. An operator it does not know is written as its element name
// with its arguments, so that nothing of the term vanishes.
class TermPrinter
{
public:
    // Names of declared sorts, variables, constants and operators by id,
    // taken from a declarations structure (every element with an id and a
    // name). Later declarations of an id replace earlier ones.
    void addDeclarations(const TermNode &declarations);
    // The term's text; an empty structure gives an empty text.
    QString print(const TermNode &structure) const;

private:
    struct Printed {
        QString text;
        // An infix term, which needs parentheses inside another operator.
        bool infix = false;
    };
    Printed printNode(const TermNode &node) const;
    QString operand(const TermNode &node) const;
    QString nameOf(const QString &id) const;
    QString joined(const TermNode &node, const QString &separator, bool wrap) const;

    QHash<QString, QString> m_names;
};

} // namespace marula
