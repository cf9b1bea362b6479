/*
 * Holds the dataset's cached result: the column metadata, and each row as one packed string built
 * by the cells helpers. clear drops everything and moves the generation on. resizeColumns must run
 * before addColumn, which fills in one column and prefers the loaded table schema's description
 * over the reader's guess. encode, decode and storageValues convert between a row's values and its
 * packed string, and cacheBytes estimates what the rows hold in memory.
 */
#include "platform/RowCache.h"

#include <cstdio>

namespace lumvard::platform {

using namespace cells;

void Query::Impl::clear() {
    cols.clear();
    updatable.clear();
    native.clear();
    byName.clear();
    hasSchema = false;
    schema = {};
    rows.clear();
    deleted.clear();
    nextSeq = 0;
    // The generation moves on instead of resetting, so a batch recorded under the previous opening
    // carries a generation that no longer matches.
    ++generation;
    cursor = -1;
    cursorBeforeInsert = -1;
    buffer.clear();
}

std::string Query::Impl::encode(const std::vector<QVariant> &values) const {
    std::string out;
    out.reserve(values.size() * 8);
    // values must not outnumber cols, because cols and native are indexed by the same c.
    for (size_t c = 0; c < values.size(); ++c)
        putCell(out, values[c], cols[c].type, native[c]);
    return out;
}

void Query::Impl::addColumn(int c, const QString &name, ColumnType type, bool isNative) {
    ColumnInfo info;
    info.name = name;
    const int si = hasSchema ? schema.indexOf(name) : -1;
    if (si >= 0) {
        // A column found in the schema takes its whole description, then gets back the result's
        // spelling of the name; native stays 0, so its cells follow the declared type.
        info = schema.columns[si];
        info.name = name;
        updatable[size_t(c)] = 1;
    } else {
        info.type = type;
        native[size_t(c)] = isNative;
    }
    cols[size_t(c)] = info;
    // Keys are lower-case, so lookups ignore case; a repeated name maps to the later column.
    byName.insert(name.toLower(), c);
}

void Query::Impl::resizeColumns(int n) {
    cols.resize(size_t(n));
    // assign clears flags left by earlier columns; addColumn indexes these vectors, so this must
    // come first.
    updatable.assign(size_t(n), 0);
    native.assign(size_t(n), 0);
}

std::vector<QVariant> Query::Impl::storageValues(const std::string &data) const {
    std::vector<QVariant> values;
    values.reserve(cols.size());
    const char *p = data.data();
    for (size_t c = 0; c < cols.size(); ++c) {
        // storageCell reads without moving p; skipCell then steps past the cell.
        values.push_back(storageCell(p));
        skipCell(p);
    }
    return values;
}

std::vector<QVariant> Query::Impl::decode(const std::string &data) const {
    std::vector<QVariant> values;
    values.reserve(cols.size());
    const char *p = data.data();
    for (size_t c = 0; c < cols.size(); ++c) {
        values.push_back(readCell(p, cols[c].type));
        skipCell(p);
    }
    return values;
}

qint64 Query::cacheBytes() const {
    // Counts the vector's capacity, not its size.
    qint64 bytes = qint64(d->rows.capacity() * sizeof(Row));
    auto heap = [](const std::string &s) -> qint64 {
        // libstdc++ keeps 15 bytes inline; longer text sits in a heap block with malloc's overhead.
        return s.capacity() > 15 ? qint64((s.capacity() + 1 + 8 + 15) / 16 * 16) : 0;
    };
    for (const Row &r : d->rows) {
        bytes += heap(r.data);
        // A changed row also owns a separate std::string block (counted with 16 bytes of overhead)
        // plus that string's own heap text.
        if (r.orig) bytes += qint64(sizeof(std::string)) + 16 + heap(*r.orig);
    }
    return bytes;
}

} // namespace lumvard::platform
