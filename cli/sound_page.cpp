#include "cli/sound_page.h"

#include <vector>

#include "cli/http_headers.h"
#include "cli/json.h"
#include "cli/messages.h"
#include "sound/fields.h"
#include "text/text.h"
#include "text/utf8.h"
#include "web/fetch.h"

std::string NoResponseMessage() { return Say(QT_TRANSLATE_NOOP("varnoke", "no connection, or no answer in time")); }

PageOutcome ReadSoundPage(const std::string& address) {
    Text headers;
    const Text page = BytesToText(FetchPage(Text(address), {.returnedHeaders = &headers}));
    const int status = ResponseStatus(headers.View());
    if (status == 0) return {.error = NoResponseMessage()};
    if (status >= 400) return {.error = Say(QT_TRANSLATE_NOOP("varnoke", "HTTP status %1"), std::to_string(status))};
    PageSound sound = SoundOfPage(page);
    if (sound.link.empty()) return {.error = Say(QT_TRANSLATE_NOOP("varnoke", "no sound link on the page"))};
    return {.sound = std::move(sound)};
}

std::string SoundBlock(const PageSound& sound) {
    const SoundValues values{.link = Text(ForTerminal(sound.link)),
                             .duration = Text(ForTerminal(sound.duration)),
                             .cover = Text(ForTerminal(sound.cover)),
                             .name = Text(ForTerminal(sound.name))};
    return std::string(InfoBlockText(values, "\n").View());
}

std::string SoundJson(std::string_view address, const PageSound& sound, std::initializer_list<JsonMember> more) {
    std::vector<JsonMember> members = {{"address", address},
                                       {"name", sound.name},
                                       {"duration", sound.duration},
                                       {"cover", sound.cover},
                                       {"link", sound.link}};
    members.insert(members.end(), more);
    return JsonObject(members);
}
