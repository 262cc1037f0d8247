/*
 * Holds two separate registrations, one on a data source and one on a dataset, and takes each back
 * before replacing it and on destruction.
 */
#include "platform/vdx/grid_data_link.h"

GridDataLink::GridDataLink(
    std::function<void()> dataSetChanged, std::function<void(TDataEvent)> dataEvent)
    : m_dataSetChanged(std::move(dataSetChanged))
    , m_dataEvent(std::move(dataEvent))
{ }

GridDataLink::~GridDataLink()
{
    Unlink();
    if (m_source && m_sourceLink)
        m_source->RemoveLink(m_sourceLink);
}

bool GridDataLink::SetSource(TDataSource *source)
{
    if (source == m_source)
        return false;
    if (m_source && m_sourceLink)
        m_source->RemoveLink(m_sourceLink);
    m_sourceLink = 0;
    m_source = source;
    if (source)
        m_sourceLink = source->AddLink([this] { m_dataSetChanged(); });
    // True tells the caller that the source changed; the dataset linked before stays linked until
    // Link or Unlink is called.
    return true;
}

void GridDataLink::Link(TDataSet *dataSet)
{
    Unlink();
    m_linked = dataSet;
    if (dataSet)
        m_dataLink = dataSet->AddDataLink([this](TDataEvent e) { m_dataEvent(e); });
}

void GridDataLink::Unlink()
{
    if (m_linked && m_dataLink)
        m_linked->RemoveDataLink(m_dataLink);
    m_dataLink = 0;
    m_linked = nullptr;
}
