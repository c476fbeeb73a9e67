#ifndef KV_BARE_WALK_H
#define KV_BARE_WALK_H

#ifdef __cplusplus
extern "C" {
#endif

struct bare_walk_result {
    long long files;
    long long bytes;
};

/* Walks `root` with `threads` workers; regular files and their st_size. */
struct bare_walk_result bare_walk(const char* root, int threads);

#ifdef __cplusplus
}
#endif

#endif
