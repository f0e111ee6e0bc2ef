/*
 * Fills a caller's Request while Beast parses one message: the request line comes first, then each
 * header field, then the body, whole or in chunks. The callbacks copy their text into the
 * Request's strings, so nothing there points into the read buffer. The constructor must empty the
 * Request first, because the body and the precondition lists are built up by appending.
 */
#include "server/http/request_parser.h"

namespace vorkan::server {
namespace http = boost::beast::http;

RequestParser::RequestParser(Request& into, std::uint64_t body_limit, std::uint32_t header_limit) : request_(into) {
  request_.method.clear();
  request_.path.clear();
  request_.query.clear();
  request_.authorization.clear();
  request_.if_match.reset();
  request_.if_none_match.reset();
  request_.body.clear();
  this->body_limit(body_limit);
  this->header_limit(header_limit);
  // Lets the parser go on from the header into the body bytes at hand instead of stopping at the
  // end of the header.
  eager(true);
}

void RequestParser::on_request_impl(http::verb, string_view method, string_view target, int version,
                                    error_code&) {
  version_ = static_cast<unsigned>(version);
  request_.method.assign(method.data(), method.size());
  // Only the first '?' splits: "/a?b=1?c" gives path "/a" and query "b=1?c".
  auto q = target.find('?');
  if (q == string_view::npos) {
    request_.path.assign(target.data(), target.size());
  } else {
    request_.path.assign(target.data(), q);
    request_.query.assign(target.data() + q + 1, target.size() - q - 1);
  }
}

namespace {

// Adds one header's value to a list header (repeats join as one list).
void add_to_list(std::optional<std::string>& list, boost::beast::string_view value) {
  // An empty value still sets the optional, so a header sent empty differs from one not sent.
  if (list) {
    *list += ", ";
    list->append(value.data(), value.size());
  } else {
    list.emplace(value.data(), value.size());
  }
}

}  // namespace

void RequestParser::on_field_impl(http::field name, string_view, string_view value, error_code&) {
  switch (name) {
    case http::field::authorization:
      // The first Authorization header counts, as with a header map's find.
      if (has_authorization_) return;
      // A flag, not a test for empty text, so that an empty first header also shuts out later
      // ones.
      has_authorization_ = true;
      request_.authorization.assign(value.data(), value.size());
      return;
    case http::field::if_match: add_to_list(request_.if_match, value); return;
    case http::field::if_none_match: add_to_list(request_.if_none_match, value); return;
    default: return;
  }
}

void RequestParser::on_body_init_impl(const boost::optional<std::uint64_t>& content_length, error_code&) {
  // The parser has already refused a length beyond the body limit.
  if (content_length) request_.body.reserve(static_cast<std::size_t>(*content_length));
}

std::size_t RequestParser::on_body_impl(string_view body, error_code&) {
  // Returning the full size tells the parser that the whole piece was consumed.
  request_.body.append(body.data(), body.size());
  return body.size();
}

std::size_t RequestParser::on_chunk_body_impl(std::uint64_t, string_view body, error_code&) {
  request_.body.append(body.data(), body.size());
  return body.size();
}

}  // namespace vorkan::server
