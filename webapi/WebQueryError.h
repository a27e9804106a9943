#pragma once

namespace hvapi {
namespace web {

// An error answer of the API: the code in the JSON body, the HTTP status and the message.
struct WebQueryError
{
    int code;
    int status;
    const char *message;
};

namespace errors {
constexpr WebQueryError invalidInterval{1, 400, "Invalid or malformed argument: interval"};
constexpr WebQueryError invalidField{1, 400, "Invalid or malformed argument: field"};
constexpr WebQueryError invalidIncludeWeekends{1, 400, "Invalid or malformed argument: includeWeekends"};
// A history bound that does not read as a date in the request's format, or that the broker
// cannot answer for: answering another range would pass a failure off as the history asked for.
constexpr WebQueryError invalidStart{1, 400, "Invalid or malformed argument: start"};
constexpr WebQueryError invalidEnd{1, 400, "Invalid or malformed argument: end"};
// A count that is no whole number of samples (-1, NaN, 1e99): answering the default instead would
// pass it off as asked for. One above the most a request may ask for is capped, not refused.
constexpr WebQueryError invalidCount{1, 400,
                                     "Invalid or malformed argument: count (a whole number of samples, 1 or more)"};
constexpr WebQueryError invalidIncludeSnapshot{1, 400, "Invalid or malformed argument: includeSnapshot"};
constexpr WebQueryError missingInstrument{2, 400, "Missing required argument: instrument"};
// An instrument the feed does not list: a bad argument like the others, not an outage.
constexpr WebQueryError invalidInstrument{1, 400, "Invalid or malformed argument: instrument"};
constexpr WebQueryError internalError{5, 500, "Internal Server Error"};
constexpr WebQueryError serviceUnavailable{6, 503, "Service Unavailable"};
constexpr WebQueryError noHandler{38, 404, "No matching handler for the request is found"};
constexpr WebQueryError startAfterEnd{47, 400, "Start date is greater than end date."};
constexpr WebQueryError invalidDateTimeFormat{62, 400, "Invalid DateTime Format: choose ISODate or Unix"};
// A request naming a host other than this machine: most likely a web page trying to reach
// the API through a rebound DNS name.
constexpr WebQueryError foreignHost{403, 403, "Forbidden: the API answers requests to this machine only"};
} // namespace errors

} // namespace web
} // namespace hvapi
