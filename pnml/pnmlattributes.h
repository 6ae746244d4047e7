#pragma once

#include <QByteArrayView>
#include <QLatin1String>
#include <QString>
#include <QStringView>

#include <cstring>
#include <vector>

namespace marula {

// The attributes of one start tag, as the parser hands them over: names as
// written (a prefix stays part of the name) and values already decoded.
// Nothing is allocated per tag once the buffers have grown: the reader sees
// millions of tags in a big file.
class PnmlAttributes
{
public:
    // The value of the attribute called exactly `name`; a null view when
    // the tag has none (an empty value gives an empty, not a null, view).
    QStringView value(QLatin1String name) const
    {
        for (const Entry &entry : m_entries) {
            if (entry.nameLength == name.size() && std::memcmp(entry.name, name.data(), std::size_t(name.size())) == 0)
                return entry.length == 0 ? QStringView(u"", 0) : QStringView(m_values.constData() + entry.offset, entry.length);
        }
        return QStringView();
    }
    bool hasAttribute(QLatin1String name) const { return !value(name).isNull(); }
    qsizetype size() const { return qsizetype(m_entries.size()); }
    // The name (UTF-8, as written) and value of the attribute at `index`.
    QByteArrayView nameAt(qsizetype index) const
    {
        const Entry &entry = m_entries[std::size_t(index)];
        return QByteArrayView(entry.name, entry.nameLength);
    }
    QStringView valueAt(qsizetype index) const
    {
        const Entry &entry = m_entries[std::size_t(index)];
        return QStringView(m_values.constData() + entry.offset, entry.length);
    }

    // Filled by the parser driver for each tag.
    void clear()
    {
        m_entries.clear();
        m_values.resize(0);
    }
    // `name` must stay valid until the next clear(); `value` is copied.
    void append(const char *name, qsizetype nameLength, QStringView value)
    {
        m_entries.push_back(Entry{ name, nameLength, m_values.size(), value.size() });
        m_values.append(value);
    }

    // For a parser that decodes a value straight into valueBuffer():
    // `begin` is the buffer's size before the value was appended to it.
    QString &valueBuffer() { return m_values; }
    void appendDecoded(const char *name, qsizetype nameLength, qsizetype begin)
    {
        m_entries.push_back(Entry{ name, nameLength, begin, m_values.size() - begin });
    }

private:
    struct Entry {
        const char *name;
        qsizetype nameLength;
        qsizetype offset;
        qsizetype length;
    };
    std::vector<Entry> m_entries;
    QString m_values;
};

} // namespace marula
