#include "ramka/type_to_find.h"

#include "platform/ado/db.h"

namespace ramka {

bool locateTypedText(TDataSet *list, const QString &field, const QString &text)
{
    try {
        return list->Locate(field, Variant(text), loPartialKey);
    } catch (const EVariantError &) {
        return false;
    } catch (const EConvertError &) {
        return false;
    }
}

} // namespace ramka
