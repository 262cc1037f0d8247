// A data grid's hold on its data source and on the source's dataset: the grid hears when the
// source is given another dataset, and follows the events of the dataset it is linked to. Both
// registrations go when the link does.
#pragma once

#include "platform/ado/db.h"

#include <QPointer>
#include <functional>

class GridDataLink
{
public:
    GridDataLink(std::function<void()> dataSetChanged, std::function<void(TDataEvent)> dataEvent);
    ~GridDataLink();
    GridDataLink(const GridDataLink &) = delete;
    GridDataLink &operator=(const GridDataLink &) = delete;

    TDataSource *Source() const { return m_source.data(); }
    // False when the source is the one already held; the grid links to its dataset itself.
    bool SetSource(TDataSource *source);
    // The source's dataset, which need not be the linked one yet.
    TDataSet *DataSet() const { return m_source ? m_source->DataSet() : nullptr; }

    TDataSet *Linked() const { return m_linked.data(); }
    // Follows the dataset's events (none for null), after leaving the one linked before.
    void Link(TDataSet *dataSet);
    void Unlink();

private:
    std::function<void()> m_dataSetChanged;
    std::function<void(TDataEvent)> m_dataEvent;
    QPointer<TDataSource> m_source;
    QPointer<TDataSet> m_linked;
    int m_sourceLink = 0;
    int m_dataLink = 0;
};
