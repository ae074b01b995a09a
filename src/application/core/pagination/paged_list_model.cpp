/*
 * Lets a view ask for a further page only while more may follow and none is loading.
 */
#include "application/core/pagination/paged_list_model.h"

PagedListModelBase::PagedListModelBase(QObject *parent)
    : QAbstractListModel(parent)
{}

bool PagedListModelBase::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && m_hasMore && !m_loadingMore;
}

void PagedListModelBase::fetchMore(const QModelIndex &parent)
{
    if (canFetchMore(parent))
        requestMore();
}

void PagedListModelBase::setPaging(bool hasMore, bool loadingMore)
{
    if (hasMore == m_hasMore && loadingMore == m_loadingMore)
        return;
    // Both flags are stored before the signal, so a slot never reads a half-updated pair.
    m_hasMore = hasMore;
    m_loadingMore = loadingMore;
    Q_EMIT pagingChanged();
}
