/*
 * Marks a fetch abandoned under its lock and abandons any request registered in flight.
 */
#include "web/abandon.h"

#include "platform/wininet.h"
#include "runtime/library.h"

void AbandonFetch(FetchAbandon& abandon) {
    const std::lock_guard hold(abandon.lock);
    abandon.abandoned = true;
    if (abandon.request != nullptr)
        BoundFunction<decltype(InternetAbandonRequest)>(kInternetAbandonRequest)(abandon.request);
}
