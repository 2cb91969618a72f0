#pragma once

#include <boost/uuid/uuid.hpp>

// The agent's persistent identity: the 16 raw bytes of "AgencyUuid.dat" in
// the working directory, generated (version 4) and written when the file is
// missing or shorter than 16 bytes. Never throws; on failure the identity
// is all zero or fresh for this run only.
boost::uuids::uuid GetAgencyUuid();
