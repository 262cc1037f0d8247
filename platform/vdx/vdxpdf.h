// The PDF viewer control: shows the document whose full path is its source. It exists only
// where the build has the PDF viewer; without one, Available() is false and constructing it
// raises EOleError, as the control did where its reader was missing.
#pragma once

#include "platform/rtl/exceptions.h"
#include "platform/vcl/controls.h"

KM_DECLARE_EXCEPTION(EOleError, vcl::Exception)

class TAcroPDF : public TWinControl
{
    Q_OBJECT
    Q_PROPERTY(QString src READ src WRITE Setsrc)
public:
    explicit TAcroPDF(TComponent *owner);
    ~TAcroPDF() override;

    static bool Available();

    // The document source; a file that cannot be read shows nothing.
    QString src() const { return m_src; }
    void Setsrc(const QString &path);
    bool LoadFile(const QString &path);
    // Pages of the document shown; 0 when none is.
    int PageCount() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    QString m_src;
};
