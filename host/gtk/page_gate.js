// Runs in an isolated script world of the top document only, where the page cannot reach it:
// forwards the shim's messages to the host together with this document's origin.
(function () {
  document.addEventListener('nimbra-post', function (e) {
    if (typeof e.detail !== 'string') return;
    window.webkit.messageHandlers.nimbra.postMessage(
      JSON.stringify({ origin: location.origin, message: e.detail }));
  });
})();
