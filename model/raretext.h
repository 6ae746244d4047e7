#pragma once

#include <QString>

#include <memory>

namespace marula {

// A text field that most elements leave null (queries, guards, sorts,
// marking terms, descriptions): one pointer where a QString takes three,
// which is most of an element's size in a net of many thousand nodes. It
// reads as a const QString & and is assigned from one; null stays apart
// from empty.
class RareText
{
public:
    RareText() = default;
    RareText(const RareText &) = delete;

    RareText &operator=(const QString &text)
    {
        if (text.isNull())
            m_text.reset();
        else if (m_text)
            *m_text = text;
        else
            m_text = std::make_unique<QString>(text);
        return *this;
    }
    RareText &operator=(const RareText &other) { return *this = other.get(); }

    const QString &get() const { return m_text ? *m_text : nullText(); }
    operator const QString &() const { return get(); }

    bool isNull() const { return !m_text; }
    bool isEmpty() const { return !m_text || m_text->isEmpty(); }
    QString trimmed() const { return get().trimmed(); }

private:
    static const QString &nullText()
    {
        static const QString null;
        return null;
    }

    std::unique_ptr<QString> m_text;
};

} // namespace marula
