#pragma once

namespace kv {

class MetadataQuery;

// Hands a started query to the gathering threads. Queries handed over in the
// same turn of the event loop over the same scopes share one walk of the file
// tree and one reading of each document's text; each query is answered
// through its deliver() on its own thread.
void scheduleMetadataGathering(MetadataQuery* query);

// Waits until no gathering runs: a job may still release the text cache a
// moment after its queries were answered, so a text cache handed to queries
// (a test's own) is destroyed only after this.
void waitForMetadataGathering();

} // namespace kv
