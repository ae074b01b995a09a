#pragma once

#include "application/core/pagination/paged_notifier_mixin.h"
#include "application/core/pagination/paged_state.h"

#include <QAbstractListModel>
#include <QList>
#include <QMetaObject>

#include <concepts>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

// What a list view needs of a paged list whatever its row type: the rows as an item model,
// whether more may follow and whether a further page is loading. fetchMore asks for the next
// page; it does nothing while one loads or after the last.
class PagedListModelBase : public QAbstractListModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PagedListModelBase)

public:
    [[nodiscard]] bool hasMore() const { return m_hasMore; }
    [[nodiscard]] bool isLoadingMore() const { return m_loadingMore; }

    [[nodiscard]] bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

Q_SIGNALS:
    // hasMore or isLoadingMore changed.
    void pagingChanged();

protected:
    explicit PagedListModelBase(QObject *parent = nullptr);

    void setPaging(bool hasMore, bool loadingMore);
    // Asks the list for its next page.
    virtual void requestMore() = 0;

private:
    bool m_hasMore = false;
    bool m_loadingMore = false;
};

// The rows of a paged list as a list model, kept in step with the list without resetting what a
// view already shows: a grown tail is inserted, rows changed in place are reported as changed,
// and only another list (a reload, a new filter, another notifier) resets the model. data()
// hands each row to the page's formatter.
template<typename T>
class PagedListModel final : public PagedListModelBase
{
public:
    using Notifier = PagedNotifierMixin<T>;
    // The value of a row for a role; an invalid QVariant for a role it does not serve.
    using Format = std::function<QVariant(const T &row, int role)>;

    explicit PagedListModel(Format format, QObject *parent = nullptr)
        : PagedListModelBase(parent)
        , m_format(std::move(format))
    {}

    // Shows the notifier's rows and follows its changes; fetchMore asks it for the next page.
    // None empties the model.
    void follow(std::shared_ptr<Notifier> notifier)
    {
        disconnect(m_following);
        m_notifier = std::move(notifier);
        m_list.reset();
        if (!m_notifier) {
            show({}, 0);
            return;
        }
        m_following =
            connect(m_notifier.get(), &ChangeNotifier::changed, this, [this] { showNotifier(); });
        showNotifier();
    }

    // Shows the rows of `state`. `list` names the list they belong to: the list shown before
    // either grew at its tail (its rows before stay as they were) or kept its length and changed
    // rows in place; the rows of any other list replace what is shown.
    void show(const PagedState<T> &state, quint64 list)
    {
        const QList<T> &next = state.items;
        const qsizetype shown = m_rows.size();
        // Another list with the very rows on show needs no reset, which would lose the view's
        // place in it.
        const bool otherRows = m_list != list && !sameRows(next);
        m_list = list;
        if (otherRows || next.size() < shown) {
            beginResetModel();
            m_rows = next;
            endResetModel();
        } else if (next.size() > shown) {
            beginInsertRows({}, int(shown), int(next.size()) - 1);
            m_rows = next;
            endInsertRows();
        } else if (const auto [first, last] = changedRange(next); first <= last) {
            m_rows = next;
            Q_EMIT dataChanged(index(int(first)), index(int(last)));
        }
        setPaging(state.hasMore, state.loadingMore);
    }

    [[nodiscard]] const T &row(int at) const { return m_rows.at(at); }

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_rows.size());
    }

    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override
    {
        if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)
            || !m_format)
            return {};
        return m_format(m_rows.at(index.row()), role);
    }

private:
    void showNotifier()
    {
        const auto &state = m_notifier->state();
        // Until the first page lands (or when it failed) the list has no rows.
        show(state.hasValue() ? state.value() : PagedState<T>{}, m_notifier->rowsGeneration());
    }

    void requestMore() override
    {
        if (m_notifier)
            m_notifier->loadMore();
    }

    [[nodiscard]] bool sameRows(const QList<T> &next) const
    {
        if (next.isSharedWith(m_rows))
            return true;
        if constexpr (std::equality_comparable<T>)
            return next == m_rows;
        return false;
    }

    // The first and last rows that differ between the rows shown and `next`, a list of the same
    // length; first > last when none does.
    [[nodiscard]] std::pair<qsizetype, qsizetype> changedRange(const QList<T> &next) const
    {
        if (next.isSharedWith(m_rows))
            return {0, -1};
        qsizetype first = 0;
        qsizetype last = m_rows.size() - 1;
        if constexpr (std::equality_comparable<T>) {
            while (first <= last && m_rows.at(first) == next.at(first))
                ++first;
            while (last >= first && m_rows.at(last) == next.at(last))
                --last;
        }
        return {first, last};
    }

    Format m_format;
    std::shared_ptr<Notifier> m_notifier;
    QMetaObject::Connection m_following;
    QList<T> m_rows;
    std::optional<quint64> m_list;
};
