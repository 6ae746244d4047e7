/*
 * Turns the XML tree of a high-level term into readable text. TermBuilder takes start and end
 * events and hangs each started element, with the attributes the printer needs, under the
 * innermost open node of its root. TermPrinter first learns id-to-name pairs from declaration
 * trees through addDeclarations. print then renders a structure by recursing through printNode,
 * which tries wrappers, infix operators, words and specific constructors in order, and falls back
 * to the element name with its arguments. An infix result is put in parentheses only where it is
 * used as an operand.
 */
#include "pnml/termprinter.h"

#include "pnml/pnmlattributes.h"

#include <QStringList>

namespace marula {

namespace {

QString attribute(const PnmlAttributes &attributes, const char *name)
{
    const QStringView value = attributes.value(QLatin1String(name));
    // A missing attribute stays null, while a present one is trimmed. Callers can test isEmpty
    // either way.
    return value.isNull() ? QString() : value.trimmed().toString();
}

struct InfixOperator {
    const char *element;
    const char *symbol;
};

// Operators written between their operands.
constexpr InfixOperator InfixOperators[] = {
    { "add", " ++ " },
    { "subtract", " -- " },
    { "and", " and " },
    { "or", " or " },
    { "imply", " implies " },
    { "equality", " = " },
    { "inequality", " != " },
    { "lessthan", " < " },
    { "lessthanorequal", " <= " },
    { "greaterthan", " > " },
    { "greaterthanorequal", " >= " },
    // The order of a partition's elements.
    { "ltp", " < " },
    { "gtp", " > " },
    { "addition", " + " },
    { "subtraction", " - " },
    { "mult", " * " },
    { "div", " / " },
    { "mod", " % " },
    { "productsort", " * " },
};

struct NamedElement {
    const char *element;
    const char *text;
};

// Sorts and constants written as a word.
constexpr NamedElement Words[] = {
    { "dotconstant", "dot" }, { "dot", "dot" },     { "bool", "bool" },       { "natural", "nat" },
    { "positive", "pos" },    { "integer", "int" }, { "string", "string" },   { "emptymultiset", "empty" },
};

} // namespace

void TermBuilder::clear()
{
    // Clearing resets the tree, the open path and the ignored depth together, so a term cut at
    // MaxDepth cannot affect the next one.
    m_root = TermNode();
    m_open.clear();
    m_ignoredDepth = 0;
}

void TermBuilder::start(QStringView name, const PnmlAttributes &attributes)
{
    // Past MaxDepth, one "..." node marks the cut under the deepest open node. Deeper elements are
    // only counted, so that their ends are matched in end and do not pop real nodes.
    if (m_ignoredDepth > 0 || int(m_open.size()) >= MaxDepth) {
        if (m_ignoredDepth == 0 && !m_open.empty()) {
            auto cut = std::make_unique<TermNode>();
            cut->name = QStringLiteral("...");
            m_open.back()->children.push_back(std::move(cut));
        }
        ++m_ignoredDepth;
        return;
    }
    auto node = std::make_unique<TermNode>();
    // Names are lowercased so the printer's comparisons ignore case.
    node->name = name.toString().toLower();
    node->reference = attribute(attributes, "declaration");
    // A declaration reference wins over a variable reference when both are given.
    if (node->reference.isEmpty())
        node->reference = attribute(attributes, "refvariable");
    node->value = attribute(attributes, "value");
    node->start = attribute(attributes, "start");
    node->end = attribute(attributes, "end");
    node->ownName = attribute(attributes, "name");
    node->id = attribute(attributes, "id");
    // With nothing open, the node becomes a child of the root, so a structure may hold several
    // top-level terms.
    TermNode *parent = m_open.empty() ? &m_root : m_open.back();
    parent->children.push_back(std::move(node));
    m_open.push_back(parent->children.back().get());
}

void TermBuilder::end()
{
    // Ends of ignored elements only unwind the count. An end with nothing open does nothing.
    if (m_ignoredDepth > 0) {
        --m_ignoredDepth;
        return;
    }
    if (!m_open.empty())
        m_open.pop_back();
}

void TermPrinter::addDeclarations(const TermNode &declarations)
{
    // Every node in the tree is visited, not only the top-level declarations. Any node with both
    // an id and a name is recorded, and a repeated id takes the last name inserted.
    std::vector<const TermNode *> stack{ &declarations };
    while (!stack.empty()) {
        const TermNode *node = stack.back();
        stack.pop_back();
        if (!node->id.isEmpty() && !node->ownName.isEmpty())
            m_names.insert(node->id, node->ownName);
        for (const auto &child : node->children)
            stack.push_back(child.get());
    }
}

QString TermPrinter::print(const TermNode &structure) const
{
    // The root's own name is not printed. Its children are printed and joined with ", ".
    return joined(structure, QStringLiteral(", "), false);
}

QString TermPrinter::nameOf(const QString &id) const
{
    // A name not declared (yet) shows as its id rather than vanish.
    return m_names.value(id, id);
}

QString TermPrinter::joined(const TermNode &node, const QString &separator, bool wrap) const
{
    QStringList parts;
    // With wrap set, each child goes through operand, so infix children get parentheses. For
    // example, add over 1 and subtraction(2, 3) prints 1 ++ (2 - 3).
    for (const auto &child : node.children)
        parts.append(wrap ? operand(*child) : printNode(*child).text);
    return parts.join(separator);
}

// A term as the operand of an operator: an infix term in parentheses.
QString TermPrinter::operand(const TermNode &node) const
{
    const Printed printed = printNode(node);
    return printed.infix ? QLatin1Char('(') + printed.text + QLatin1Char(')') : printed.text;
}

TermPrinter::Printed TermPrinter::printNode(const TermNode &node) const
{
    const QString &name = node.name;
    // Wrappers of one term: the term itself.
    if (name == QLatin1String("subterm") || name == QLatin1String("structure") || name == QLatin1String("input")
        || name == QLatin1String("output")) {
        // A wrapper with one child is transparent and keeps that child's infix flag, so its parent
        // can still parenthesize it. With several children, they are listed with commas.
        if (node.children.size() == 1)
            return printNode(*node.children.front());
        return { joined(node, QStringLiteral(", "), false), false };
    }
    for (const InfixOperator &op : InfixOperators) {
        // An operator element with fewer than two operands is not printed as infix. It falls
        // through to the generic form below.
        if (name == QLatin1String(op.element) && node.children.size() >= 2)
            return { joined(node, QLatin1String(op.symbol), true), true };
    }
    for (const NamedElement &word : Words) {
        if (name == QLatin1String(word.element))
            return { QLatin1String(word.text), false };
    }
    // Numberof prints count'value, with each side wrapped if infix. For example, 3 and dot give
    // 3'dot.
    if (name == QLatin1String("numberof") && node.children.size() == 2)
        return { operand(*node.children[0]) + QLatin1Char('\'') + operand(*node.children[1]), false };
    if (name == QLatin1String("numberconstant") || name == QLatin1String("finiteintrangeconstant")
        || name == QLatin1String("booleanconstant")) {
        return { node.value, false };
    }
    if (name == QLatin1String("tuple"))
        return { QLatin1Char('(') + joined(node, QStringLiteral(", "), false) + QLatin1Char(')'), false };
    if (name == QLatin1String("all") && node.children.size() == 1)
        return { operand(*node.children.front()) + QLatin1String(".all"), false };
    if (name == QLatin1String("not") && node.children.size() == 1)
        return { QLatin1String("not ") + operand(*node.children.front()), false };
    if (name == QLatin1String("successor") && node.children.size() == 1)
        return { QLatin1String("succ(") + printNode(*node.children.front()).text + QLatin1Char(')'), false };
    if (name == QLatin1String("predecessor") && node.children.size() == 1)
        return { QLatin1String("pred(") + printNode(*node.children.front()).text + QLatin1Char(')'), false };
    if (name == QLatin1String("finiteintrange"))
        return { QLatin1Char('[') + node.start + QLatin1String("..") + node.end + QLatin1Char(']'), false };
    if (name == QLatin1String("feconstant"))
        return { node.ownName.isEmpty() ? node.id : node.ownName, false };
    if (name == QLatin1String("finiteenumeration") || name == QLatin1String("cyclicenumeration"))
        return { QLatin1Char('{') + joined(node, QStringLiteral(", "), false) + QLatin1Char('}'), false };
    // A reference is printed by its declared name, or by the id itself when no declaration
    // supplied one.
    if (!node.reference.isEmpty()) {
        // A variable, a declared sort, constant or operator; an operator
        // that takes arguments shows them.
        const QString declared = nameOf(node.reference);
        if (node.children.empty())
            return { declared, false };
        return { declared + QLatin1Char('(') + joined(node, QStringLiteral(", "), false) + QLatin1Char(')'), false };
    }
    // Nothing of the term vanishes: the element's name with its arguments.
    if (node.children.empty())
        return { node.value.isEmpty() ? name : name + QLatin1Char(' ') + node.value, false };
    return { name + QLatin1Char('(') + joined(node, QStringLiteral(", "), false) + QLatin1Char(')'), false };
}

} // namespace marula
