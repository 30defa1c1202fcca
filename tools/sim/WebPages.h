#pragma once

namespace sim {

class Simulator;

// Plain web pages for the in-app web page screen, on their own virtual host (kWebPagesHost, HTTP and
// HTTPS): a page with a style sheet, an image and relative links, a second page linking back, a page
// laid out by CSS, a plain-text page, a redirect, a redirect to a phone number and a page that fails
// with 404. The product's public web site ("/" of kPublicWebSiteHost) is a small home page.
inline constexpr const char* kWebPagesHost = "pages.velmora.test";
inline constexpr const char* kPublicWebSiteHost = "www.velmora.test";
void installWebPages(Simulator& simulator);
// The pages the application opens on hosts the settings name: the traffic map page
// (trafficMapWebHost "/traffic"), the web search ("/s?wd=" under webSearchBaseURL) and the detail page
// of each promotion ("/promotions/<id>" of kPublicWebSiteHost). Part of installWebPages.
void installLinkedPages(Simulator& simulator);

}  // namespace sim
