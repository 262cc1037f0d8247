#include "host/startkm/user_language.h"

#include "platform/rtl/language_names.h"
#include "platform/vcl/forms.h"

namespace host {

void UseUserLanguage(const QString &languageCode)
{
    Application->UseLanguage(languageCode);
    FormatSettings = FormatSettingsForLanguage(languageCode);
}

} // namespace host
