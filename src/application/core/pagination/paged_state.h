#pragma once

#include <QList>

#include <utility>

// Rows a paged list asks for at a time; a page this long (or longer) may have a successor.
inline constexpr int pagedPageSize = 50;

// Every row of a paged list loaded so far, and whether more may follow.
template<typename T>
struct PagedState
{
    QList<T> items;
    bool hasMore = false;
    bool loadingMore = false;

    // The state made of a list's first page.
    [[nodiscard]] static PagedState firstPage(QList<T> rows)
    {
        const bool full = rows.size() >= pagedPageSize;
        return {std::move(rows), full, false};
    }

    [[nodiscard]] PagedState copyWith(bool isLoadingMore) const
    {
        PagedState next = *this;
        next.loadingMore = isLoadingMore;
        return next;
    }

    // These rows followed by a further page, no longer loading.
    [[nodiscard]] PagedState appended(const QList<T> &page) const
    {
        PagedState next{items + page, page.size() >= pagedPageSize, false};
        return next;
    }

    bool operator==(const PagedState &) const = default;
};
