// The Date header of a mail message read into its parts, and those parts made a sending time.
#pragma once

#include <optional>
#include <string_view>

#include "core/mail/text/message_content.hpp"

namespace velk::core::mail {

struct HeaderDate {
  int year = 0;
  int month = 0;
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int zone_hours = 0;
  int zone_minutes = 0;
  bool before_gmt = false;  // the zone lies west of GMT
};

// The parts of an RFC 5322 date ("Tue, 1 Jul 2025 09:30:00 +0200", obsolete zone names and
// two-digit years too); none when the text does not have that shape. No range is checked here.
std::optional<HeaderDate> parse_header_date(std::string_view text);

// The local time with its offset; none for a date that does not exist, an hour past 23, a minute
// or second past 59, an offset beyond ±86,399 seconds or a year outside 1 to 9999.
std::optional<SentTime> header_date_time(const HeaderDate& date);

}  // namespace velk::core::mail
