// The HTTP layer's one cookie store for the whole process, in memory only.
//
// libcurl can share one cookie store among easy handles (CURLOPT_SHARE with
// CURL_LOCK_DATA_COOKIE), but it does not support that for transfers that
// run at the same time on several threads, and some of its releases read
// the shared cookies outside the share's lock: requests on several threads
// then crash or hang inside libcurl. So no libcurl cookie store is shared.
// Each transfer gets a cookie engine of its own, filled from this store
// when it starts (HandOutCookies); when its response head has arrived, what
// it changed is taken back (TakeBackCookies). libcurl still does all the
// cookie rules: which cookies a request sends, and what a Set-Cookie line
// adds, replaces or deletes.
//
// Cookies travel in libcurl's Netscape notation, one a line, tab-separated:
// domain, subdomains flag, path, secure flag, expiry, name, value, with
// "#HttpOnly_" before the domain of an http-only cookie.
#pragma once

#include <curl/curl.h>

#include <map>
#include <string>

// Cookies by identity (what libcurl compares to decide that a Set-Cookie
// replaces a cookie: domain in any letter case, subdomains flag, path and
// name), each with its line.
using CookieLines = std::map<std::string, std::string>;

// Every cookie of the store, as handed to a transfer as it starts.
CookieLines HandOutCookies();

// What a transfer that was handed `handedOut` holds now goes back to the
// store: cookies that it added or changed replace the store's, and cookies
// that it dropped (deleted or expired) leave the store, unless another
// transfer changed them meanwhile. Cookies the transfer left as they were
// are not touched, so a slower transfer never undoes a newer one's cookies.
void TakeBackCookies(const CookieLines& handedOut, const curl_slist* held);
